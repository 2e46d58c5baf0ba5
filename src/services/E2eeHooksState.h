#pragma once

// Private to the E2eeHooks part files: the helpers they share and the state behind the hooks.
// E2eeHooks.cpp: construction and the façade; E2eeHooksOpen.cpp: opening live envelopes and history
// pages; E2eeHooksSetup.cpp: the key set-up run and the restore wait; E2eeHooksVault.cpp: the vault key,
// push, refetch and import.

#include "services/E2eeHooks.h"

#include "crypto/E2eeInner.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/KeyStore.h"
#include "crypto/PreKeyBundle.h"
#include "services/E2eeOpenQueue.h"
#include "services/LiveLog.h"
#include "services/ServiceCore.h"
#include "util/Clock.h"
#include "util/JsonText.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QStringDecoder>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace services {

namespace e2ee_detail {

inline QString qs(const std::string &utf8)
{
    return util::textFromUtf8(utf8);
}

inline QByteArray bytes(const std::string &raw)
{
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

inline QString placeholder()
{
    return QString::fromUtf8(E2eeHooks::kPlaceholder);
}

inline std::optional<QString> strictUtf8(const QByteArray &data)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

struct HistoryEntry
{
    QString id;
    QByteArray blob;
};

inline std::vector<HistoryEntry> entriesOf(const wire::E2eeBackupResponse &response)
{
    std::vector<HistoryEntry> entries;
    entries.reserve(std::size_t(response.history_size()));
    for (const auto &entry : response.history())
        entries.push_back({qs(entry.msg_id()), bytes(entry.blob())});
    return entries;
}

enum class OpenResult { Opened, Nothing, OpenFailure, OtherError };

struct OpenOutcome
{
    OpenResult result = OpenResult::Nothing;
    QString text;
};

inline void applyOpened(model::Message &message, const QString &opened)
{
    if (E2eeHooks::isOldCiphertext(opened))
        message.text = placeholder();
    else
        crypto::E2eeInner::decode(opened).applyTo(message);
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchBundleFor(std::weak_ptr<E2eeHooks::State> weak, QString userId);

} // namespace e2ee_detail

struct E2eeHooks::State : std::enable_shared_from_this<E2eeHooks::State>
{
    // The vault key derived at sign-in, for one user only.
    struct VaultKey
    {
        QString userId;
        QFuture<QByteArray> key; // empty bytes when the derivation failed
    };

    State(ServiceCore &serviceCore, Options opts);

    ServiceCore *core; // null once the hooks are gone; work still running then stops quietly
    Options options;
    util::Clock *clock;
    QObject context; // the timers end with the state
    std::function<void(const QString &)> identityChanged;

    std::unique_ptr<crypto::KeyStore> keyStore; // the cache's key and the vault key record
    std::unique_ptr<crypto::E2eeMessageCache> cache;
    std::unique_ptr<crypto::E2eeService> service;
    std::shared_ptr<E2eeOpenQueue> queue = std::make_shared<E2eeOpenQueue>();

    // Texts known to be in the vault, by id, with a hash of the text, so an edited text goes up again.
    QHash<QString, size_t> pushed;
    QHash<QString, size_t> pushing;
    QSet<QString> undecryptable;
    util::TimerHandle pushTimer;
    util::TimerHandle refetchTimer;
    std::optional<qint64> lastRefetchMs;

    // The encrypted form each opened message arrived in, by id, for the snapshot form; ids opened
    // whose form was let go (above the limit) still never reach disk in the clear.
    struct ReceivedForm
    {
        model::Message received;
        size_t shownText = 0; // hash of the text shown for it; a text changed since (a plain edit) is kept
    };
    QHash<QString, ReceivedForm> receivedForms;
    QSet<QString> openedIds;
    QSet<size_t> openedTextHashes; // the shown texts (bodies, quotes, poll questions), for chat previews
    // The encrypted edit last opened per message id, so a second delivery of it is recognised.
    QHash<QString, QString> openedEdits;
    static constexpr int kReceivedFormLimit = 20000;

    std::optional<VaultKey> vaultKey;
    std::optional<QFuture<void>> restoreRun;
    // Jobs in the restore wait; woken when the run ends, when the hooks close, or after kRestoreWaitMs.
    // (One promise each: a QFuture keeps a single continuation, so many waiters cannot share one.)
    struct RestoreWaiter
    {
        std::shared_ptr<QPromise<void>> wake;
        util::TimerHandle timer;
    };
    std::vector<RestoreWaiter> restoreWaiters;
    std::optional<QFuture<void>> runningSetup;
    bool restored = false;
    bool repaintPending = false;

    void close();
    void wakeRestoreWaiters();
    QString myUserId() const { return core ? core->myUserId : QString(); }
    crypto::E2eeService &e2ee();
    void textsOpenable();
    void needsRepaint();
    void rememberUndecryptable(const QString &messageId);
    void rememberReceived(const model::Message &received, const model::Message &shown);
    void scheduleVaultPush();
    void scheduleVaultRefetch();

    // Opening (E2eeHooksOpen.cpp).
    QCoro::Task<void> openLive(std::shared_ptr<wire::Envelope> envelope);
    QCoro::Task<QString> decryptText(QString messageId, QString peer, QString ciphertext);
    QCoro::Task<e2ee_detail::OpenOutcome> tryOpen(QString peer, QString ciphertext, bool live);
    QCoro::Task<void> keepOpened(QString messageId, QString peer, QString text, bool established);
    QCoro::Task<void> keepOpenedEdit(QString messageId, QString ciphertext, QString text);
    QCoro::Task<void> decryptList(std::vector<model::Message> *messages);
    QCoro::Task<void> openPage(std::vector<model::Message *> pending);
    QCoro::Task<void> openFromCache(std::vector<model::Message> *messages);
    QCoro::Task<void> syncCacheAccount();

    // Key set-up (E2eeHooksSetup.cpp).
    QCoro::Task<bool> awaitRestore();
    QCoro::Task<void> publishKeys();
    QCoro::Task<void> setupRun();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);

    // The vault (E2eeHooksVault.cpp).
    void deriveVaultKey(QString password, QString userId);
    QCoro::Task<std::optional<QByteArray>> vaultKeyOrStored();
    QCoro::Task<void> storeVaultKey(QFuture<QByteArray> derivation, QString userId);
    QCoro::Task<void> restoreFromAccountBackup();
    QCoro::Task<int> importVaultHistory(QByteArray key, std::vector<e2ee_detail::HistoryEntry> entries);
    QCoro::Task<void> pushHistoryDelta();
    QCoro::Task<void> refetchVault();
};

} // namespace services
