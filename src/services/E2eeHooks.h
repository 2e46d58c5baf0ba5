#pragma once

#include "gen/Wire.h"
#include "models/Chat.h"
#include "models/Message.h"
#include "services/EnvelopeOpener.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace util {
class Clock;
}

namespace crypto {
class E2eeMessageCache;
class E2eeService;
class KeyStore;
struct E2eeDeviceBundle;
struct PreKeyBundle;
} // namespace crypto

namespace storage {
class PrefsStore;
}

namespace services {

struct ServiceCore;

// The encrypted direct-chat hooks of the server client, the opener of old encrypted texts: live
// envelopes and history pages are opened through one serial queue (E2eeOpenQueue), texts that cannot
// be opened show the placeholder, and the opened-text cache is kept in step with the vault (the
// key set-up run, the restore wait, the vault push and refetch). The parts live in E2eeHooks*.cpp.
class E2eeHooks : public EnvelopeOpener
{
public:
    static constexpr auto kPlaceholder = "Старое зашифрованное сообщение";
    static constexpr auto kVaultKeyName = "backup.kek";
    static constexpr int kUndecryptableLimit = 2000;
    static constexpr qint64 kPushDelayMs = 4000;
    static constexpr qint64 kRefetchDelayMs = 800;
    static constexpr qint64 kRefetchMinGapMs = 12000;
    static constexpr qint64 kRestoreWaitMs = 20000;

    struct Options
    {
        storage::PrefsStore *prefs = nullptr; // the opened-text cache; null = the process's store
        // Makes the key stores (the key manager's and the cache's); empty = secure storage.
        std::function<std::unique_ptr<crypto::KeyStore>()> makeKeyStore;
        // The device directory; empty = no devices (the open path never asks it).
        std::function<QCoro::Task<QList<crypto::E2eeDeviceBundle>>(QString userId)> listDevices;
        util::Clock *clock = nullptr; // every delay; null = real time
        // Told when texts shown as the placeholder can now be opened (chats and history are worth a reload).
        std::function<void()> onTextsOpenable;
    };

    explicit E2eeHooks(ServiceCore &core);
    E2eeHooks(ServiceCore &core, Options options);
    ~E2eeHooks() override;
    E2eeHooks(const E2eeHooks &) = delete;
    E2eeHooks &operator=(const E2eeHooks &) = delete;

    // The live path (EnvelopeOpener): an envelope with an encrypted text is opened in queue order.
    bool wantsToOpen(const wire::Envelope &envelope) const override;
    QCoro::Task<wire::Envelope> open(wire::Envelope envelope) override;

    // Opens the encrypted texts of a history page in place. The vector must outlive the task.
    QCoro::Task<void> decryptList(std::vector<model::Message> *messages);

    // Opens the encrypted texts of records read back from a snapshot from the opened-text cache alone (no
    // wait, no service): a text the cache does not hold shows the placeholder. The vector must outlive the task.
    QCoro::Task<void> openFromCache(std::vector<model::Message> *messages);

    // The form of a message that may be written to disk: a text this device opened goes back to the
    // encrypted form it arrived in (the snapshot reader opens it again through the sealed cache); one
    // whose encrypted form is not known any more becomes the placeholder. Other messages are unchanged.
    model::Message snapshotForm(const model::Message &message) const;
    // The same for a chat: a preview line or pinned quote that shows a text opened here (as it is, or
    // after "Ты: ") becomes the placeholder.
    model::Chat snapshotForm(const model::Chat &chat) const;

    crypto::E2eeService &e2ee();
    crypto::E2eeMessageCache &messageCache();
    // Always false: nothing is encrypted any more.
    QCoro::Task<bool> e2eeActiveFor(QString chatId);
    // Starts deriving the vault key of `userId` from the password; the key is kept for that user only.
    void setE2eeAccountKey(QString password, QString userId);
    // Forgets the vault key kept in memory (sign-out). The stored record stays, bound to its user.
    void forgetAccountKey();
    QCoro::Task<void> publishE2eeKeys();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);
    // Called with the user id when a peer's identity key changed.
    void setIdentityChangedHook(std::function<void(const QString &userId)> hook);

    // The other user of a direct chat, or nothing.
    static std::optional<QString> peerOf(const QString &chatId, const QString &myUserId);
    // Opened texts that are shown as the placeholder: old-format ciphertext or the placeholder itself.
    static bool isOldCiphertext(const QString &text);
    // Writes an opened text (plain or an inner payload) onto a wire message.
    static void applyOpenedToProto(wire::Message &message, const QString &opened);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace services
