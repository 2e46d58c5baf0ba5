#pragma once

#include "models/Json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace services {

// Per-account JSON copies of the chat list and of each chat's latest messages, so that a restart shows
// them before the service answers. It stores lists of JSON objects and knows nothing of chats.
//
// One store per session (ServerSession::offline()); it lives on the GUI thread and every operation is
// called from there. File work runs on the store's one serial worker, so snapshot writes, reads and
// clears land in the order they were asked for; an operation still running when the store goes ends
// on its own state. Nothing is ever raised to the caller: reads give nothing, writes log one line.
class OfflineStore
{
public:
    using JsonList = std::vector<model::Json>;

    static constexpr int kMaxChats = 200;
    static constexpr int kMaxMessages = 60;
    // Longer snapshot texts (in UTF-16 code units) are decoded on a worker thread.
    static constexpr qsizetype kInPlaceDecodeLimit = 49152;

    // `baseDirectory` takes the place of the application-data directory (tests point it at a temporary
    // folder); empty: the platform's one. The snapshots live in its "talvik_offline" sub-folder.
    explicit OfflineStore(QString baseDirectory = {});
    ~OfflineStore();
    OfflineStore(const OfflineStore &) = delete;
    OfflineStore &operator=(const OfflineStore &) = delete;

    // Selects the account whose files the other operations use; an empty id selects none.
    void use(const QString &userId);
    // The 64-bit FNV-1a hash of the UTF-8 bytes as signed hexadecimal, left-padded with "0" to 16
    // characters. Stored files are only found again with exactly this form.
    static QString hashId(const QString &text);

    QCoro::Task<> saveChats(JsonList chats);
    QCoro::Task<std::optional<JsonList>> loadChats();
    QCoro::Task<> saveHistory(QString chatId, JsonList messages);
    QCoro::Task<std::optional<JsonList>> loadHistory(QString chatId);
    // Deletes every file of the selected account; the account stays selected.
    QCoro::Task<> clear();

    // The account's outbox: what was sent and not yet acknowledged. Written here and now, so a process killed
    // right after still finds it; `settleOutbox` ends once that content is on the disk for good.
    void writeOutbox(const JsonList &entries);
    QCoro::Task<> settleOutbox();
    // Read in place too (it holds a few short texts); nothing when there is none, one log line when it cannot
    // be read.
    JsonList readOutbox();

    // Replaces the base directory given at construction; empty goes back to the platform's one.
    void setBaseDirectory(const QString &path);
    // The snapshot folder, made when missing; empty when no account is selected or it cannot be made.
    QString directory();
    // How many snapshot texts were decoded on a worker thread so far.
    quint64 workerDecodes() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace services
