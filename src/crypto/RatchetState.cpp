/*
 * Opens the messages of one session by stepping a double ratchet: decrypt() parses a message,
 * finds or derives its one-time key and authenticates the text. A new peer key makes dhRatchet
 * derive fresh root and chain keys, further messages advance the receiving chain, and keys passed
 * over on the way wait in skipped for late arrivals. The state moves forward only with a message
 * that opens. toJson and fromJson turn it into JSON and back.
 */
#include "crypto/RatchetState.h"

#include "crypto/CryptoError.h"
#include "crypto/Primitives.h"
#include "crypto/ProtocolLabels.h"
#include "crypto/X25519Key.h"

#include "util/JsonText.h"

#include <limits>

namespace crypto {

using Json = nlohmann::ordered_json;

namespace {

QString text(const Json &json)
{
    return QString::fromStdString(json.get_ref<const std::string &>());
}

QByteArray bytesField(const Json &object, const char *key, bool required)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required)
            throw CryptoError(std::string("ratchet: missing ") + key);
        return {};
    }
    if (!it->is_string())
        throw CryptoError(std::string("ratchet: ") + key + " is not a text");
    const auto bytes = Primitives::fromBase64(text(*it));
    if (!bytes)
        throw CryptoError(std::string("ratchet: ") + key + " is not base64");
    return *bytes;
}

// Missing and null both mean not set; a member of the wrong type still throws.
std::optional<QByteArray> optionalBytes(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return bytesField(object, key, true);
}

qint64 intField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        throw CryptoError(std::string("ratchet: ") + key + " is not an integer");
    // An unsigned value above the signed maximum would turn negative in the conversion below.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        throw CryptoError(std::string("ratchet: ") + key + " is out of range");
    return it->get<qint64>();
}

Json b64OrNull(const std::optional<QByteArray> &bytes)
{
    return bytes ? Json(Primitives::toBase64(*bytes).toStdString()) : Json(nullptr);
}

// The peer key is part of the name because message numbers start again at 0 with each new key. The
// bar is no base64 character, so the two parts cannot run together.
QString skippedName(const QByteArray &peerPub, qint64 n)
{
    return Primitives::toBase64(peerPub) + QLatin1Char('|') + QString::number(n);
}

} // namespace

// The signed pre-key serves as our first ratchet key. No peer key is set, so the first message
// runs dhRatchet, which creates both chains.
RatchetState RatchetState::responder(const QByteArray &sharedSecret, const KeyPair &signedPreKey)
{
    RatchetState s;
    s.dhsSeed = signedPreKey.privateKey;
    s.dhsPub = signedPreKey.publicKey;
    s.rk = sharedSecret;
    return s;
}

std::pair<QByteArray, QByteArray> RatchetState::kdfRk(const QByteArray &rootKey, const QByteArray &dhOut)
{
    const QByteArray out
        = Primitives::hkdfSha256(dhOut, rootKey, QByteArray(kRootKeyInfo.data(), qsizetype(kRootKeyInfo.size())), 64);
    return {out.left(32), out.mid(32, 32)};
}

// Returns the next chain key first, then the message key. The inputs 1 and 2 keep the two apart,
// and HMAC is one-way, so a later chain key does not reveal earlier message keys.
std::pair<QByteArray, QByteArray> RatchetState::kdfCk(const QByteArray &chainKey)
{
    const QByteArray messageKey = Primitives::hmacSha256(chainKey, QByteArray(1, '\x01'));
    const QByteArray next = Primitives::hmacSha256(chainKey, QByteArray(1, '\x02'));
    return {next, messageKey};
}

// Member order stays as received, since these bytes must equal the ones the sender authenticated:
// {"dh":"A","pn":0,"n":3,"ct":"X"} gives {"dh":"A","pn":0,"n":3}.
QByteArray RatchetState::associatedData(const Json &message)
{
    if (!message.is_object())
        throw CryptoError("ratchet: message is not a JSON object");
    // The compact form of the object without "ct", written member by member instead of from a copy.
    std::string out = "{";
    for (auto it = message.begin(); it != message.end(); ++it) {
        if (it.key() == "ct")
            continue;
        if (out.size() > 1)
            out += ',';
        out += Json(it.key()).dump();
        out += ':';
        out += it->dump();
    }
    out += '}';
    return QByteArray::fromStdString(out);
}

QByteArray RatchetState::decrypt(const QString &messageText)
{
    // decryptImpl moves keys and counters before the tag is checked, so without this copy a forged
    // or damaged message would push the session out of step with the peer.
    const RatchetState snapshot = *this;
    try {
        return decryptImpl(messageText);
    } catch (...) {
        *this = snapshot;
        throw;
    }
}

QByteArray RatchetState::decryptImpl(const QString &messageText)
{
    const QByteArray utf8 = messageText.toUtf8();
    const std::optional<Json> parsed = util::parseJsonText<Json>(utf8);
    if (!parsed || !parsed->is_object())
        throw CryptoError("ratchet: message is not a JSON object");
    const Json &message = *parsed;
    const QByteArray dh = bytesField(message, "dh", true);
    const qint64 n = intField(message, "n");
    const qint64 peerPn = intField(message, "pn");
    const QByteArray sealed = bytesField(message, "ct", true);
    const QByteArray aad = associatedData(message);

    // Kept keys are tried first: a late message from an earlier chain carries an old dh, which the
    // test below would take for a new peer key.
    std::optional<QByteArray> messageKey = takeSkipped(skippedName(dh, n));
    if (!messageKey) {
        if (!dhrPub || !Primitives::constantTimeEquals(*dhrPub, dh)) {
            // The old chain is run up to its length pn before it is replaced. With nr 3, pn 5 and
            // n 2, keys 3 and 4 of the old chain are kept, then keys 0 and 1 of the new one, and
            // key 2 opens the message.
            skipMessageKeys(peerPn);
            dhRatchet(dh);
        }
        skipMessageKeys(n);
        if (!ckr)
            throw CryptoError("ratchet: no receiving chain");
        auto [next, key] = kdfCk(*ckr);
        ckr = next;
        messageKey = key;
        ++nr;
    }

    // 12 nonce bytes plus the 16-byte tag are the least a sealed message can hold.
    if (sealed.size() < 28)
        throw CryptoError("ratchet: sealed message too short");
    const auto plain = Primitives::aeadOpen(*messageKey, sealed.left(12), sealed.mid(12), aad);
    if (!plain)
        throw CryptoError("ratchet: authentication failed");
    return *plain;
}

void RatchetState::skipMessageKeys(qint64 until)
{
    if (!ckr)
        return;
    // Checked before a key is derived, so a huge message number costs no work or memory.
    if (until > nr + kMaxSkip)
        throw CryptoError("ratchet: too many skipped messages");
    while (nr < until) {
        auto [next, key] = kdfCk(*ckr);
        ckr = next;
        skipped.emplace_back(skippedName(*dhrPub, nr), key);
        ++nr;
        // The oldest key goes first; a message that still needed it can no longer be opened.
        if (skipped.size() > size_t(kMaxSkip))
            skipped.erase(skipped.begin());
    }
}

void RatchetState::dhRatchet(const QByteArray &peerPub)
{
    pn = ns;
    ns = 0;
    nr = 0;
    dhrPub = peerPub;
    // Held keys: three scalar multiplications per step (two agreements and the new public key).
    auto [rk1, ckr1] = kdfRk(rk, X25519Key::fromPair({dhsSeed, dhsPub}).agree(peerPub));
    rk = rk1;
    ckr = ckr1;
    // The receiving chain needed our previous key, so it is replaced only now. The sending chain
    // builds on the root key from the first step, so the two steps cannot be swapped.
    const X25519Key fresh = X25519Key::generate();
    dhsSeed = fresh.pair().privateKey;
    dhsPub = fresh.pair().publicKey;
    auto [rk2, cks2] = kdfRk(rk, fresh.agree(peerPub));
    rk = rk2;
    cks = cks2;
}

std::optional<QByteArray> RatchetState::takeSkipped(const QString &name)
{
    for (auto it = skipped.begin(); it != skipped.end(); ++it) {
        if (it->first == name) {
            QByteArray key = it->second;
            skipped.erase(it);
            return key;
        }
    }
    return std::nullopt;
}

Json RatchetState::toJson() const
{
    Json json = Json::object();
    json["dhsSeed"] = Primitives::toBase64(dhsSeed).toStdString();
    json["dhsPub"] = Primitives::toBase64(dhsPub).toStdString();
    json["dhrPub"] = b64OrNull(dhrPub);
    json["rk"] = Primitives::toBase64(rk).toStdString();
    json["cks"] = b64OrNull(cks);
    json["ckr"] = b64OrNull(ckr);
    json["ns"] = ns;
    json["nr"] = nr;
    json["pn"] = pn;
    // ordered_json keeps insertion order, so the oldest-first order that eviction relies on
    // survives saving and loading.
    Json map = Json::object();
    for (const auto &[name, key] : skipped)
        map[name.toStdString()] = Primitives::toBase64(key).toStdString();
    json["skipped"] = std::move(map);
    return json;
}

RatchetState RatchetState::fromJson(const Json &json)
{
    if (!json.is_object())
        throw CryptoError("ratchet: session is not a JSON object");
    RatchetState s;
    s.dhsSeed = bytesField(json, "dhsSeed", true);
    s.dhsPub = bytesField(json, "dhsPub", true);
    s.rk = bytesField(json, "rk", true);
    s.dhrPub = optionalBytes(json, "dhrPub");
    s.cks = optionalBytes(json, "cks");
    s.ckr = optionalBytes(json, "ckr");
    s.ns = intField(json, "ns");
    s.nr = intField(json, "nr");
    s.pn = intField(json, "pn");
    if (const auto it = json.find("skipped"); it != json.end()) {
        if (!it->is_object())
            throw CryptoError("ratchet: skipped is not an object");
        for (auto entry = it->begin(); entry != it->end(); ++entry) {
            if (!entry->is_string())
                throw CryptoError("ratchet: skipped key is not a text");
            const auto key = Primitives::fromBase64(text(*entry));
            if (!key)
                throw CryptoError("ratchet: skipped key is not base64");
            s.skipped.emplace_back(QString::fromStdString(entry.key()), *key);
        }
    }
    return s;
}

} // namespace crypto
