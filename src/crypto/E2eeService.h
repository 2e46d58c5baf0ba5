#pragma once

#include "crypto/E2eeKeyManager.h"
#include "crypto/PreKeyBundle.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace crypto {

// Opens encrypted direct-chat texts of both envelope forms and keeps the session store in step.
// Opens must run one at a time (the caller's serial queue): read-modify-write sequences on
// sessions, failure counts and one-time pre-keys rely on it.
class E2eeService
{
public:
    using BundleFetcher = std::function<QCoro::Task<std::optional<PreKeyBundle>>(QString userId)>;
    using DeviceLister = std::function<QCoro::Task<QList<E2eeDeviceBundle>>(QString userId)>;
    using UserIdGetter = std::function<std::optional<QString>()>;
    using IdentityChanged = std::function<void(const QString &userId)>;

    // Three live failures in a row without a header drop a session.
    static constexpr int kMaxLiveFailures = 3;

    E2eeService(std::unique_ptr<E2eeKeyManager> keys, BundleFetcher fetchBundle, DeviceLister listDevices,
        UserIdGetter myUserId, IdentityChanged onIdentityChanged);

    E2eeKeyManager &keys() { return *m_keys; }
    const BundleFetcher &fetchBundle() const { return m_fetchBundle; }
    const DeviceLister &listDevices() const { return m_listDevices; }

    static bool isEncrypted(const QString &text);
    static bool isFanout(const QString &text);
    static std::optional<QString> fanoutFromUser(const QString &text);

    // The plaintext, or nothing for a text that is no envelope (or whose header loses the
    // tie-break); throws E2eeOpenException when a known envelope cannot be opened.
    // peerUserId is the sender id the service reports for the message. A version-2 envelope is
    // opened only when its "from" user is that sender, so nobody can speak for someone else.
    QCoro::Task<std::optional<QString>> openFromPeer(QString peerUserId, QString text, bool live = true);

private:
    // The parts of a parsed envelope that the open needs, taken out before the first wait so the
    // envelope's JSON is never copied into a coroutine frame.
    struct SealedCopy
    {
        QString user;
        QString device;
        std::optional<nlohmann::ordered_json> header; // "x3dh" when it is an object
        QString message; // "m"
    };
    struct Fanout
    {
        QString fromUser;
        QString fromDevice;
        std::optional<QList<SealedCopy>> copies; // nothing when "copies" is no list
    };
    static Fanout fanoutOf(const nlohmann::ordered_json &envelope, const QString &senderId);

    QCoro::Task<std::optional<QString>> openV2(Fanout fanout, bool live);
    QCoro::Task<std::optional<QString>> openAt(
        QString peerUser, QString peerDevice, SealedCopy copy, bool live, std::optional<QString> pinUserId);
    QCoro::Task<void> checkPin(QString userId, QByteArray identitySignPub);
    QString myUserId() const;

    std::unique_ptr<E2eeKeyManager> m_keys;
    BundleFetcher m_fetchBundle;
    DeviceLister m_listDevices;
    UserIdGetter m_myUserId;
    IdentityChanged m_onIdentityChanged;
};

} // namespace crypto
