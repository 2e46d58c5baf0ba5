/*
 * Keeps the encryption layer's identity seeds, pre-keys, sessions, pins and counters as named text
 * items in a KeyStore. Reads go through get(), writes through put() and removals through drop();
 * these three share m_sessionOnly, which overrides the store for items it refused to take or
 * remove. Private keys are stored as base64 seeds, and the pairs are derived from them again on
 * reading. Sessions are found through a separate index of session keys, which clearing and a
 * change of owner walk. Structured items that do not parse raise CryptoError, except the index,
 * which then counts as empty.
 */
#include "crypto/E2eeKeyManager.h"

#include "crypto/AccountBackup.h"

#include "crypto/CryptoError.h"
#include "crypto/Primitives.h"

#include "util/JsonText.h"

#include <QLoggingCategory>

namespace crypto {

Q_LOGGING_CATEGORY(lcKeyManager, "app.crypto.keys")

using Json = nlohmann::ordered_json;

namespace {

// These names are the lookup keys of items already stored, so changing one makes the existing item
// unreachable.
const QString kSignSeed = QStringLiteral("e2ee.ik.sign.seed");
const QString kDhSeed = QStringLiteral("e2ee.ik.dh.seed");
const QString kSpk = QStringLiteral("e2ee.spk");
const QString kOpks = QStringLiteral("e2ee.opks");
const QString kCounters = QStringLiteral("e2ee.counters");
const QString kDeviceId = QStringLiteral("e2ee.device.id");
const QString kSessionPrefix = QStringLiteral("e2ee.sess.");
const QString kSessionIndex = QStringLiteral("e2ee.sess.peers");
const QString kInitPrefix = QStringLiteral("e2ee.sessinit.");
const QString kFailPrefix = QStringLiteral("e2ee.fail.");
const QString kEstablishedPrefix = QStringLiteral("e2ee.encon.");
const QString kPinPrefix = QStringLiteral("e2ee.pin.");
const QString kOwner = QStringLiteral("e2ee.owner");

Json parseJson(const QString &text, const char *what)
{
    std::optional<Json> json = util::parseJsonText<Json>(text.toUtf8());
    if (!json)
        throw CryptoError(std::string("keys: stored ") + what + " is not JSON");
    // The move is needed because *json is part of a local optional; returning it plainly would
    // copy the whole tree.
    return std::move(*json);
}

QString dump(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// Checks the length as well as the encoding, so a truncated item raises an error here instead of
// reaching key derivation.
QByteArray seedOf(const QString &b64, const char *what)
{
    const auto bytes = Primitives::fromBase64(b64);
    if (!bytes || bytes->size() != Primitives::kKeySize)
        throw CryptoError(std::string("keys: stored ") + what + " is not a 32-byte base64 key");
    return *bytes;
}

QByteArray seedField(const Json &object, const char *what)
{
    const auto it = object.find("seed");
    if (it == object.end() || !it->is_string())
        throw CryptoError(std::string("keys: stored ") + what + " has no seed");
    return seedOf(QString::fromStdString(it->get<std::string>()), what);
}

} // namespace

E2eeKeyManager::E2eeKeyManager(std::unique_ptr<KeyStore> store)
    : m_store(std::move(store))
{ }

// An empty device id gives the bare user id, the key used for envelopes that name no device.
// Otherwise U+001E separates the parts, so "ab" with "c" and "a" with "bc" stay different keys.
QString E2eeKeyManager::sessionKey(const QString &userId, const QString &deviceId)
{
    return deviceId.isEmpty() ? userId : userId + QChar(0x1E) + deviceId;
}

QCoro::Task<std::optional<QString>> E2eeKeyManager::get(QString name)
{
    // An entry here is newer than what the store holds, so it wins. An entry without a value marks
    // a deletion and is returned as nothing, without asking the store.
    if (const auto it = m_sessionOnly.constFind(name); it != m_sessionOnly.cend())
        co_return *it;
    co_return co_await m_store->read(name);
}

QCoro::Task<bool> E2eeKeyManager::put(QString name, QString value)
{
    // Awaited results are named first: g++ 12 leaks the frame of a task awaited inside a condition.
    const bool written = co_await m_store->write(name, value);
    if (written) {
        // An override left from an earlier refused write would otherwise keep hiding the value
        // just stored.
        m_sessionOnly.remove(name);
        co_return true;
    }
    // The value stays readable through get() even though the result is false; it is lost with this
    // object.
    m_sessionOnly.insert(name, value);
    // The flag is never set back, so the warning appears once per object however many writes are
    // refused.
    if (m_persistent) {
        m_persistent = false;
        qCWarning(lcKeyManager).noquote().nospace()
            << "[E2eeKeyManager] secure storage refused a write; encryption keys are kept for this session only";
    }
    co_return false;
}

QCoro::Task<void> E2eeKeyManager::drop(QString name)
{
    const bool removed = co_await m_store->remove(name);
    if (removed)
        m_sessionOnly.remove(name);
    else
        m_sessionOnly.insert(name, std::nullopt);
}

QCoro::Task<std::optional<QString>> E2eeKeyManager::readItem(QString name)
{
    co_return co_await get(name);
}

QCoro::Task<bool> E2eeKeyManager::writeItem(QString name, QString value)
{
    co_return co_await put(name, value);
}

QCoro::Task<LocalIdentity> E2eeKeyManager::ensureIdentity()
{
    auto sign = co_await get(kSignSeed);
    auto dh = co_await get(kDhSeed);
    // One missing seed replaces both, so a fresh seed is never paired with an old one. A stored
    // seed that is malformed is not replaced: seedOf() raises an error below.
    if (!sign || !dh) {
        const KeyPair newSign = Primitives::newEd25519KeyPair();
        const KeyPair newDh = Primitives::newX25519KeyPair();
        sign = Primitives::toBase64(newSign.privateKey);
        dh = Primitives::toBase64(newDh.privateKey);
        co_await put(kSignSeed, *sign);
        co_await put(kDhSeed, *dh);
    }
    co_return LocalIdentity{Primitives::ed25519FromSeed(seedOf(*sign, "signing seed")),
        Primitives::x25519FromSeed(seedOf(*dh, "key-agreement seed"))};
}

QCoro::Task<Json> E2eeKeyManager::counters()
{
    const auto stored = co_await get(kCounters);
    // Both counts start at zero, so the first signed pre-key gets id 1.
    if (!stored)
        co_return Json{{"spk", 0}, {"opk", 0}};
    Json json = parseJson(*stored, "counters");
    if (!json.is_object())
        throw CryptoError("keys: stored counters are not an object");
    co_return json;
}

// Creates the pre-key on first use. The second read also finds a value the store refused, since
// put() keeps it in memory.
QCoro::Task<KeyPair> E2eeKeyManager::signedPreKeyPair(LocalIdentity identity)
{
    auto stored = co_await get(kSpk);
    if (!stored) {
        co_await rotateSignedPreKey(identity);
        stored = co_await get(kSpk);
        if (!stored)
            throw CryptoError("keys: signed pre-key missing after creation");
    }
    const Json spk = parseJson(*stored, "signed pre-key");
    if (!spk.is_object())
        throw CryptoError("keys: stored signed pre-key is not an object");
    co_return Primitives::x25519FromSeed(seedField(spk, "signed pre-key"));
}

// Replaces the single stored signed pre-key; the former pair is overwritten. The identity's
// signing key signs the raw public half, so the stored signature belongs to that identity only.
QCoro::Task<qint64> E2eeKeyManager::rotateSignedPreKey(LocalIdentity identity)
{
    Json count = co_await counters();
    const auto it = count.find("spk");
    // A missing or non-integer count is taken as 0. With 4 stored the new id is 5.
    const qint64 previous = it != count.end() && it->is_number_integer() ? it->get<qint64>() : 0;
    const qint64 id = previous + 1;
    count["spk"] = id;
    const KeyPair pair = Primitives::newX25519KeyPair();
    const QByteArray sig = Primitives::ed25519Sign(identity.sign.privateKey, pair.publicKey);
    Json spk = Json::object();
    spk["id"] = id;
    spk["seed"] = Primitives::toBase64(pair.privateKey).toStdString();
    spk["sig"] = Primitives::toBase64(sig).toStdString();
    co_await put(kSpk, dump(spk));
    co_await put(kCounters, dump(count));
    co_return id;
}

// Hands out a one-time pre-key at most once: the matching entry is taken off the list and the
// shortened list is stored before the pair is returned.
QCoro::Task<std::optional<KeyPair>> E2eeKeyManager::consumeOneTimePreKey(qint64 id)
{
    // Negative ids mean that no one-time key was named; the caller's asInt() gives -1 for an
    // absent or unusable number.
    if (id < 0)
        co_return std::nullopt;
    const auto stored = co_await get(kOpks);
    if (!stored)
        co_return std::nullopt;
    Json list = parseJson(*stored, "one-time pre-keys");
    if (!list.is_array())
        throw CryptoError("keys: stored one-time pre-keys are not a list");
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Malformed entries are passed over but stay in the list when it is written back.
        if (!it->is_object())
            continue;
        const auto idIt = it->find("id");
        if (idIt == it->end() || !idIt->is_number_integer() || idIt->get<qint64>() != id)
            continue;
        // The seed has to be read before erase() invalidates the iterator. If the seed is bad,
        // this raises an error and the stored list stays as it was.
        const KeyPair pair = Primitives::x25519FromSeed(seedField(*it, "one-time pre-key"));
        list.erase(it);
        co_await put(kOpks, dump(list));
        co_return pair;
    }
    co_return std::nullopt;
}

QCoro::Task<QString> E2eeKeyManager::ensureDeviceId()
{
    const auto stored = co_await get(kDeviceId);
    if (stored && !stored->isEmpty())
        co_return *stored;
    // Sixteen random bytes become 32 hex digits. The id is kept from then on, and bindOwner() does
    // not drop it.
    const QString id = QString::fromLatin1(Primitives::randomBytes(16).toHex());
    co_await put(kDeviceId, id);
    co_return id;
}

QCoro::Task<std::optional<RatchetState>> E2eeKeyManager::loadSession(QString key)
{
    const auto stored = co_await get(kSessionPrefix + key);
    if (!stored)
        co_return std::nullopt;
    co_return RatchetState::fromJson(parseJson(*stored, "session"));
}

// Lists the keys under which sessions were saved. A listed key may have no session any more,
// because deleteSession() leaves the index alone.
QCoro::Task<QStringList> E2eeKeyManager::sessionIndex()
{
    QStringList keys;
    const auto stored = co_await get(kSessionIndex);
    if (!stored)
        co_return keys;
    const std::optional<Json> list = util::parseJsonText<Json>(stored->toUtf8());
    if (!list || !list->is_array())
        co_return keys; // an unreadable index counts as empty
    for (const auto &item : *list) {
        if (item.is_string())
            keys.push_back(QString::fromStdString(item.get<std::string>()));
    }
    co_return keys;
}

QCoro::Task<void> E2eeKeyManager::saveSession(QString key, RatchetState state)
{
    co_await put(kSessionPrefix + key, dump(state.toJson()));
    QStringList index = co_await sessionIndex();
    // The index is rewritten only for a new key, so saving a known session again costs one write.
    if (index.contains(key))
        co_return;
    index.push_back(key);
    Json list = Json::array();
    for (const auto &k : index)
        list.push_back(k.toStdString());
    co_await put(kSessionIndex, dump(list));
}

// Removes the ratchet state and the initiator mark together, so a later session does not inherit
// the old mark. The failure count is separate and is reset by the callers.
QCoro::Task<void> E2eeKeyManager::deleteSession(QString key)
{
    co_await drop(kSessionPrefix + key);
    co_await drop(kInitPrefix + key);
}

// Nothing means that no mark is stored, which differs from false, where the peer started the
// session.
QCoro::Task<std::optional<bool>> E2eeKeyManager::sessionInitiatedByMe(QString key)
{
    const auto stored = co_await get(kInitPrefix + key);
    if (!stored)
        co_return std::nullopt;
    co_return *stored == QLatin1String("1");
}

QCoro::Task<void> E2eeKeyManager::markSessionInitiator(QString key, bool byMe)
{
    co_await put(kInitPrefix + key, byMe ? QStringLiteral("1") : QStringLiteral("0"));
}

// A change is reported once, because the new key replaces the pin: the sequence A, A, B, B gives
// nothing, true, false, true.
QCoro::Task<std::optional<bool>> E2eeKeyManager::pinPeerIdentity(QString userId, QByteArray identitySignPub)
{
    const QString b64 = Primitives::toBase64(identitySignPub);
    const auto pinned = co_await get(kPinPrefix + userId);
    if (!pinned) {
        co_await put(kPinPrefix + userId, b64);
        co_return std::nullopt;
    }
    if (*pinned == b64)
        co_return true;
    co_await put(kPinPrefix + userId, b64);
    co_return false;
}

QCoro::Task<int> E2eeKeyManager::bumpDecryptFailure(QString key)
{
    const auto stored = co_await get(kFailPrefix + key);
    bool ok = false;
    const int current = stored ? stored->toInt(&ok) : 0;
    // A missing or unreadable count restarts at 0, so the result is 1; a stored "2" gives 3.
    const int next = (ok ? current : 0) + 1;
    co_await put(kFailPrefix + key, QString::number(next));
    co_return next;
}

QCoro::Task<void> E2eeKeyManager::resetDecryptFailure(QString key)
{
    co_await drop(kFailPrefix + key);
}

QCoro::Task<void> E2eeKeyManager::markEncryptionEstablished(QString peerUserId)
{
    co_await put(kEstablishedPrefix + peerUserId, QStringLiteral("1"));
}

// Identity, pre-keys, pins and the index itself remain; only the state of each listed session
// goes.
QCoro::Task<void> E2eeKeyManager::clearAllSessions()
{
    const QStringList index = co_await sessionIndex();
    for (const QString &key : index) {
        co_await deleteSession(key);
        co_await resetDecryptFailure(key);
    }
}

// True means that a different signing seed was replaced. False covers a rejected bundle, an
// identical seed and a first import alike, so it does not signal failure.
QCoro::Task<bool> E2eeKeyManager::importIdentityBundle(Json bundle)
{
    // A bundle whose seeds are no keys changes nothing: the stored identity would be lost for good.
    const std::optional<IdentityBundle> identity = IdentityBundle::read(bundle);
    if (!identity)
        co_return false;
    const QString newSign = identity->sign;
    const QString newDh = identity->dh;

    const auto storedSign = co_await get(kSignSeed);
    const bool changed = storedSign && *storedSign != newSign;
    co_await put(kSignSeed, newSign);
    co_await put(kDhSeed, newDh);
    // The stored pre-key was signed by the former identity. Dropping it makes signedPreKeyPair()
    // create one signed by the new identity.
    if (changed)
        co_await drop(kSpk);

    if (const auto imported = bundle.find("counters"); imported != bundle.end() && imported->is_object()) {
        Json count = co_await counters();
        for (const auto &[name, value] : identity->counters) {
            const auto mine = count.find(name);
            const qint64 current = mine != count.end() && mine->is_number_integer() ? mine->get<qint64>() : 0;
            // Counts only rise, so ids already used are not handed out again: 5 here and 3 in the
            // bundle stays 5, while 9 in the bundle gives 9.
            if (current < value)
                count[name] = value;
        }
        co_await put(kCounters, dump(count));
    }
    co_return changed;
}

// Ties the stored items to one account. If no owner is recorded yet, existing items are kept and
// only the owner is written; a different owner wipes the former one's keys and sessions first.
QCoro::Task<void> E2eeKeyManager::bindOwner(QString userId)
{
    if (userId.isEmpty())
        co_return;
    const auto owner = co_await get(kOwner);
    if (owner && *owner == userId)
        co_return;
    if (owner) {
        // The index must be read before it is dropped below, since it is the only list of session
        // keys.
        const QStringList index = co_await sessionIndex();
        for (const QString &key : index) {
            co_await deleteSession(key);
            co_await drop(kFailPrefix + key);
            co_await drop(kEstablishedPrefix + key);
        }
        for (const QString &name : {kSessionIndex, kSignSeed, kDhSeed, kSpk, kOpks, kCounters})
            co_await drop(name);
    }
    // The owner is written last, so a wipe that was cut short still shows the old owner and runs
    // again on the next call.
    co_await put(kOwner, userId);
}

} // namespace crypto
