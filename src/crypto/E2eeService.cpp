/*
 * Opens encrypted texts from peers. openFromPeer() parses the envelope and takes either its single
 * message or, for a fan-out, the copy that openV2() finds for this user and device; both ways end
 * in openAt(). There the session is loaded or built from an x3dh header, and its advanced state is
 * saved only once a message has decrypted. An empty result stands for a text that is no usable
 * envelope or for a crossed session start this side ignores; other failures are raised as
 * exceptions.
 */
#include "crypto/E2eeService.h"

#include "crypto/CryptoError.h"
#include "crypto/E2eeEnvelope.h"
#include "crypto/E2eeOpenException.h"
#include "crypto/Primitives.h"
#include "crypto/X3dh.h"

#include "util/JsonText.h"

#include <QStringDecoder>

#include <cmath>

namespace crypto {

using Json = nlohmann::ordered_json;

namespace {

// Reads a whole number leniently, with -1 for anything absent or unusable: 7.9 gives 7, and an
// unsigned value above INT64_MAX gives -1.
qint64 asInt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return -1;
    if (it->is_number_integer())
        return it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX) ? -1 : it->get<qint64>();
    if (it->is_number_float()) {
        const double d = std::trunc(it->get<double>());
        // The bound lies just under the qint64 limit of about 9.22e18, so the cast is always
        // defined; converting a larger double would be undefined behaviour.
        return std::isfinite(d) && std::abs(d) < 9.0e18 ? qint64(d) : -1;
    }
    return -1;
}

QByteArray headerKey(const Json &header, const char *key)
{
    const auto it = header.find(key);
    if (it == header.end() || !it->is_string())
        throw CryptoError(std::string("x3dh: ") + key + " is not a text");
    const auto bytes = Primitives::fromBase64(QString::fromStdString(it->get<std::string>()));
    if (!bytes)
        throw CryptoError(std::string("x3dh: ") + key + " is not base64");
    return *bytes;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // A leading U+FEFF is part of the text the peer wrote.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The call returns a proxy and decoding happens on conversion to QString, so hasError() means
    // something only after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

E2eeService::E2eeService(std::unique_ptr<E2eeKeyManager> keys, BundleFetcher fetchBundle, DeviceLister listDevices,
    UserIdGetter myUserId, IdentityChanged onIdentityChanged)
    : m_keys(std::move(keys))
    , m_fetchBundle(std::move(fetchBundle))
    , m_listDevices(std::move(listDevices))
    , m_myUserId(std::move(myUserId))
    , m_onIdentityChanged(std::move(onIdentityChanged))
{ }

bool E2eeService::isEncrypted(const QString &text)
{
    return E2eeEnvelope::isEncrypted(text);
}

bool E2eeService::isFanout(const QString &text)
{
    return E2eeEnvelope::isFanout(text);
}

std::optional<QString> E2eeService::fanoutFromUser(const QString &text)
{
    return E2eeEnvelope::fanoutFromUser(text);
}

// A missing getter and a getter without a value both give an empty id, which openV2() treats as
// having no session.
QString E2eeService::myUserId() const
{
    return m_myUserId ? m_myUserId().value_or(QString()) : QString();
}

QCoro::Task<std::optional<QString>> E2eeService::openFromPeer(QString peerUserId, QString text, bool live)
{
    std::optional<Json> env = E2eeEnvelope::parse(text);
    if (!env)
        co_return std::nullopt;
    const auto v = env->find("v");
    // Comparing as a double accepts both 2 and 2.0.
    if (v != env->end() && v->is_number() && v->get<double>() == 2.0) {
        Fanout fanout = fanoutOf(*env, peerUserId);
        // The fan-out holds its own copies of what is needed, so the parsed tree can be freed
        // before the coroutine suspends.
        env.reset();
        co_return co_await openV2(std::move(fanout), live);
    }
    const auto m = env->find("m");
    if (m == env->end() || !m->is_string())
        co_return std::nullopt;
    SealedCopy copy;
    copy.message = util::textFromUtf8(m->get_ref<const std::string &>());
    if (const auto header = env->find("x3dh"); header != env->end() && header->is_object())
        copy.header = *header;
    env.reset();
    // This form names no device, so the session is filed under the bare user id.
    co_return co_await openAt(peerUserId, QString(), std::move(copy), live, std::nullopt);
}

// Checks the sender and collects the well-formed copies; a malformed copy is skipped so that it
// does not spoil the others.
E2eeService::Fanout E2eeService::fanoutOf(const Json &envelope, const QString &senderId)
{
    const auto from = envelope.find("from");
    if (from == envelope.end() || !from->is_object())
        throw E2eeOpenException(E2eeOpenFailure::Undecryptable);
    const auto u = E2eeEnvelope::textOrEmpty(*from, "u");
    const auto d = E2eeEnvelope::textOrEmpty(*from, "d");
    if (!u || !d)
        throw CryptoError("envelope: from member is not a text");
    if (u->isEmpty() || d->isEmpty())
        throw E2eeOpenException(E2eeOpenFailure::Undecryptable);
    // Only the sender the service vouches for may speak in its name.
    if (*u != senderId)
        throw E2eeOpenException(E2eeOpenFailure::Undecryptable);

    Fanout fanout{*u, *d, std::nullopt};
    const auto copies = envelope.find("copies");
    if (copies == envelope.end() || !copies->is_array())
        return fanout;
    // A list that is present but empty differs from an absent one: openV2() reports the first as
    // NoSession and the second as Undecryptable.
    fanout.copies.emplace();
    for (const Json &copy : *copies) {
        if (!copy.is_object())
            continue;
        const auto cu = copy.find("u");
        const auto cd = copy.find("d");
        const auto cm = copy.find("m");
        if (cu == copy.end() || cd == copy.end() || cm == copy.end() || !cu->is_string() || !cd->is_string()
            || !cm->is_string())
            continue;
        SealedCopy sealed;
        sealed.user = util::textFromUtf8(cu->get_ref<const std::string &>());
        sealed.device = util::textFromUtf8(cd->get_ref<const std::string &>());
        sealed.message = util::textFromUtf8(cm->get_ref<const std::string &>());
        if (const auto header = copy.find("x3dh"); header != copy.end() && header->is_object())
            sealed.header = *header;
        fanout.copies->push_back(std::move(sealed));
    }
    return fanout;
}

QCoro::Task<std::optional<QString>> E2eeService::openV2(Fanout fanout, bool live)
{
    const QString me = myUserId();
    if (me.isEmpty())
        throw E2eeOpenException(E2eeOpenFailure::NoSession);
    const QString myDevice = co_await m_keys->ensureDeviceId();

    if (!fanout.copies)
        throw E2eeOpenException(E2eeOpenFailure::Undecryptable);
    for (SealedCopy &copy : *fanout.copies) {
        // Both ids must match, since each device has its own sessions; the first match decides the
        // result.
        if (copy.user != me || copy.device != myDevice)
            continue;
        co_return co_await openAt(fanout.fromUser, fanout.fromDevice, std::move(copy), live, fanout.fromUser);
    }
    throw E2eeOpenException(E2eeOpenFailure::NoSession);
}

QCoro::Task<void> E2eeService::checkPin(QString userId, QByteArray identitySignPub)
{
    const auto same = co_await m_keys->pinPeerIdentity(userId, identitySignPub);
    // A first sighting gives no value and raises no notice. The changed key is already pinned by
    // now, so the callback runs once per change.
    if (same.has_value() && !*same && m_onIdentityChanged)
        m_onIdentityChanged(userId);
}

QCoro::Task<std::optional<QString>> E2eeService::openAt(
    QString peerUser, QString peerDevice, SealedCopy copy, bool live, std::optional<QString> pinUserId)
{
    const QString key = E2eeKeyManager::sessionKey(peerUser, peerDevice);
    const bool hasHeader = copy.header.has_value();
    std::optional<RatchetState> session = co_await m_keys->loadSession(key);

    // A live header starts a new session even if one exists. For a message that is not live, the
    // header counts only when no session is stored, so rereading old messages does not replace a
    // working one.
    if (hasHeader && (live || !session)) {
        const Json &header = *copy.header;
        const QString pinUser = pinUserId.value_or(peerUser);
        const auto iks = header.find("iks");
        const bool iksIsText = iks != header.end() && iks->is_string();
        const QString me = myUserId();
        // The user's own identity is not pinned; if the own id is unknown, the check still runs.
        if (iksIsText && (me.isEmpty() || me != pinUser))
            co_await checkPin(pinUser, headerKey(header, "iks"));

        // Both sides may have started a session at the same moment. The header with the smaller
        // base64 identity key wins: if theirs is greater, it is ignored here, while a peer
        // applying the same rule accepts ours, so both keep one session.
        if (session && (co_await m_keys->sessionInitiatedByMe(key)).value_or(false)) {
            if (!iksIsText)
                throw CryptoError("x3dh: iks is not a text");
            const LocalIdentity mine = co_await m_keys->ensureIdentity();
            const QString theirs = QString::fromStdString(iks->get<std::string>());
            const int order = theirs.compare(Primitives::toBase64(mine.sign.publicKey));
            if (order > 0)
                co_return std::nullopt;
            // Equal identity keys occur between devices of one identity, so the device ids break
            // the tie in the same direction; a missing peer device id loses.
            if (order == 0) {
                const QString myDevice = co_await m_keys->ensureDeviceId();
                if (peerDevice.isEmpty() || peerDevice.compare(myDevice) >= 0)
                    co_return std::nullopt;
            }
        }

        const LocalIdentity identity = co_await m_keys->ensureIdentity();
        // Without a usable "opk" the id is -1, no one-time key is found, and the agreement goes on
        // with the signed pre-key.
        const std::optional<KeyPair> opk = co_await m_keys->consumeOneTimePreKey(asInt(header, "opk"));
        // The identity has to exist before this call, because a missing pre-key is created and
        // signed with it.
        const KeyPair spk = co_await m_keys->signedPreKeyPair(identity);
        const QByteArray ikd = headerKey(header, "ikd");
        const QByteArray ek = headerKey(header, "ek");
        const QByteArray secret = X3dh::respond(ek, ikd, identity.dh, opk, spk);
        session = RatchetState::responder(secret, spk);
        co_await m_keys->markSessionInitiator(key, false);
    }

    if (!session)
        throw E2eeOpenException(E2eeOpenFailure::NoSession);

    std::optional<QString> plaintext;
    try {
        // decrypt() works on the local session object, so after a failure the ratchet state in the
        // store is still the one from before.
        const QByteArray bytes = session->decrypt(copy.message);
        plaintext = strictUtf8(bytes);
        if (!plaintext)
            throw CryptoError("envelope: plaintext is not UTF-8");
    } catch (const std::exception &) {
        // Every error raised while decrypting ends up as an absent plaintext, so the failure
        // handling below is the same for all of them.
        plaintext.reset();
    }

    if (plaintext) {
        co_await m_keys->saveSession(key, *session);
        // One success clears the count, so only failures in a row add up to the limit.
        co_await m_keys->resetDecryptFailure(key);
        co_return plaintext;
    }

    // Failures count only for live messages without a header: old messages may fail against a
    // session that has moved on, and a header sets up its own session.
    if (!hasHeader && live) {
        const int failures = co_await m_keys->bumpDecryptFailure(key);
        if (failures >= kMaxLiveFailures) {
            // With the session gone, later messages without a header end in NoSession until a
            // header builds a new one.
            co_await m_keys->deleteSession(key);
            co_await m_keys->resetDecryptFailure(key);
        }
    }
    throw E2eeOpenException(E2eeOpenFailure::Undecryptable);
}

} // namespace crypto
