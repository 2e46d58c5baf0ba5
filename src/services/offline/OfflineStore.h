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
// State is per process and lives on the GUI thread; every operation is called from there. File work
// runs on one serial worker, so snapshot writes, reads and clears of this process land in the order
// they were asked for. Nothing is ever raised to the caller: reads give nothing, writes log one line.
class OfflineStore
{
public:
    using JsonList = std::vector<model::Json>;

    static constexpr int kMaxChats = 200;
    static constexpr int kMaxMessages = 60;
    // Longer snapshot texts (in UTF-16 code units) are decoded on a worker thread.
    static constexpr qsizetype kInPlaceDecodeLimit = 49152;

    OfflineStore() = delete;

    // Selects the account whose files the other operations use; an empty id selects none.
    static void use(const QString &userId);
    // The 64-bit FNV-1a hash of the UTF-8 bytes as signed hexadecimal, left-padded with "0" to 16
    // characters. Stored files are only found again with exactly this form.
    static QString hashId(const QString &text);

    static QCoro::Task<> saveChats(JsonList chats);
    static QCoro::Task<std::optional<JsonList>> loadChats();
    static QCoro::Task<> saveHistory(QString chatId, JsonList messages);
    static QCoro::Task<std::optional<JsonList>> loadHistory(QString chatId);
    // Deletes every file of the selected account; the account stays selected.
    static QCoro::Task<> clear();

    // The folder that takes the place of the application-data directory (tests point it at a
    // temporary folder); empty goes back to the platform's one. The snapshots live in its
    // "talvik_offline" sub-folder either way.
    static void setBaseDirectory(const QString &path);
    // The snapshot folder, made when missing; empty when no account is selected or it cannot be made.
    static QString directory();
    // How many snapshot texts were decoded on a worker thread so far.
    static quint64 workerDecodes();

private:
    static std::optional<QString> file(const QString &name);
    static QCoro::Task<> write(QString name, model::Json list);
    static QCoro::Task<std::optional<model::Json>> read(QString name);
    static std::optional<JsonList> objectsOf(std::optional<model::Json> value);
};

} // namespace services
