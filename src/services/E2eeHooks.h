#pragma once

#include "gen/Wire.h"
#include "models/Message.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace crypto {
class E2eeMessageCache;
class E2eeService;
class KeyStore;
struct E2eeDeviceBundle;
struct PreKeyBundle;
} // namespace crypto

namespace services {

class PrefsStore;
struct ServiceCore;

// The encrypted direct-chat hooks of the server client: the serial decrypt queue for live envelopes
// and history pages, the placeholder for texts that cannot be opened, the restore wait and the
// vault upload/refetch around the opened-text cache.
class E2eeHooks
{
public:
    static constexpr auto kPlaceholder = "Старое зашифрованное сообщение";
    static constexpr auto kVaultKeyName = "backup.kek";
    static constexpr int kUndecryptableLimit = 2000;

    // Where the hooks keep things and how long they wait; tests point these at temporary stores and
    // shorten the timers.
    struct Options
    {
        PrefsStore *prefs = nullptr; // the opened-text cache; null = the process's store
        // Makes the key stores (the key manager's and the cache's); empty = secure storage.
        std::function<std::unique_ptr<crypto::KeyStore>()> makeKeyStore;
        // The device directory; empty = no devices (the open path never asks it).
        std::function<QCoro::Task<QList<crypto::E2eeDeviceBundle>>(QString userId)> listDevices;
        std::chrono::milliseconds pushDelay{4000};
        std::chrono::milliseconds refetchDelay{800};
        std::chrono::milliseconds refetchMinGap{12000};
        std::chrono::milliseconds restoreWait{20000};
    };

    // `dispatch` receives an envelope once its encrypted texts are opened.
    E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch);
    E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch, Options options);
    ~E2eeHooks();
    E2eeHooks(const E2eeHooks &) = delete;
    E2eeHooks &operator=(const E2eeHooks &) = delete;

    // True when the envelope went into the decrypt queue (it is dispatched later); false when the
    // caller should dispatch it at once.
    bool handleItem(const wire::Envelope &envelope);
    // Opens the encrypted texts of a history page in place. The vector must outlive the task.
    QCoro::Task<void> decryptList(std::vector<model::Message> *messages);
    // Runs `task` after every task queued before it has ended, however they ended; the task's own
    // error reaches the caller.
    QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> task);

    crypto::E2eeService &e2ee();
    bool hasE2ee() const;
    crypto::E2eeMessageCache &messageCache();
    QCoro::Task<bool> e2eeActiveFor(QString chatId);
    void setE2eeAccountKey(QString password, QString userId);
    QCoro::Task<void> publishE2eeKeys();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);
    // Called with the user id when a peer's identity key changed.
    void setIdentityChangedHook(std::function<void(const QString &userId)> hook);

    // Whether a chat is an encrypted direct chat whose drafts and poll texts must stay sealed: none is
    // any more.
    static bool isE2eeDm(const QString &chatId);
    // The other user of a direct chat, or nothing.
    static std::optional<QString> peerOf(const QString &chatId, const QString &myUserId);
    // Opened texts that are shown as the placeholder: old-format ciphertext or the placeholder itself.
    static bool isOldCiphertext(const QString &text);
    // Writes an opened text (plain or an inner payload) onto a wire message.
    static void applyOpenedToProto(wire::Message &message, const QString &opened);

    bool restored() const;
    bool repaintPending() const;
    bool vaultPushPending() const;
    bool vaultRefetchPending() const;
    int undecryptableCount() const;
    void rememberUndecryptable(const QString &messageId);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace services
