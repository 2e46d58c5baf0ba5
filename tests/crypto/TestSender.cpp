/*
 * Derives a session's root key and first sending chain from key agreements, then seals numbered
 * messages as JSON with base64 fields. initiate() must run first, because encrypt() and ratchet()
 * work on the root key, chain and key pair it leaves in the members. ratchet() replaces these, so
 * messages of the chain before can no longer be made.
 */
#include "TestSender.h"

#include "crypto/Primitives.h"
#include "crypto/ProtocolLabels.h"
#include "crypto/RatchetState.h"

using crypto::Primitives;
using crypto::RatchetState;
using Json = nlohmann::ordered_json;

TestSender::TestSender()
    : identitySign(Primitives::newEd25519KeyPair())
    , identityDh(Primitives::newX25519KeyPair())
{ }

Json TestSender::initiate(const QByteArray &theirIdentityDhPub, const QByteArray &theirSpkPub,
    std::optional<std::pair<qint64, QByteArray>> opk)
{
    const crypto::KeyPair ek = Primitives::newX25519KeyPair();
    QByteArray material = Primitives::x25519(identityDh.privateKey, theirSpkPub);
    material += Primitives::x25519(ek.privateKey, theirIdentityDhPub);
    material += Primitives::x25519(ek.privateKey, theirSpkPub);
    if (opk)
        material += Primitives::x25519(ek.privateKey, opk->second);
    const QByteArray sk
        = Primitives::hkdfSha256(material, QByteArray(32, '\0'), QByteArray(crypto::kX3dhInfo.data(), 14), 32);
    m_dhs = Primitives::newX25519KeyPair();
    auto [rk, cks] = RatchetState::kdfRk(sk, Primitives::x25519(m_dhs.privateKey, theirSpkPub));
    m_rk = rk;
    m_chainStart = cks;
    m_chainKey = cks;
    m_chainIndex = 0;
    m_next = 0;
    m_pn = 0;
    Json header = Json::object();
    header["ikd"] = Primitives::toBase64(identityDh.publicKey).toStdString();
    header["iks"] = Primitives::toBase64(identitySign.publicKey).toStdString();
    header["ek"] = Primitives::toBase64(ek.publicKey).toStdString();
    if (opk)
        header["opk"] = opk->first;
    return header;
}

QString TestSender::encrypt(const QByteArray &plaintext, qint64 n)
{
    // After 0, 1 and 2 are sent, m_chainIndex is 3; asking for 1 restarts from m_chainStart and
    // takes two steps, so it gives the same key as the first time.
    if (n < m_chainIndex) {
        m_chainKey = m_chainStart;
        m_chainIndex = 0;
    }
    QByteArray mk;
    while (m_chainIndex <= n) {
        auto [next, key] = RatchetState::kdfCk(m_chainKey);
        m_chainKey = next;
        mk = key;
        ++m_chainIndex;
    }
    m_next = std::max(m_next, n + 1);
    Json message = Json::object();
    message["dh"] = Primitives::toBase64(m_dhs.publicKey).toStdString();
    message["n"] = n;
    message["pn"] = m_pn;
    const QByteArray nonce = Primitives::randomBytes(12);
    // The associated data is taken before "ct" is added, so it covers a header with only dh, n and
    // pn.
    const QByteArray sealed = nonce + Primitives::aeadSeal(mk, nonce, plaintext, RatchetState::associatedData(message));
    message["ct"] = Primitives::toBase64(sealed).toStdString();
    return QString::fromStdString(message.dump());
}

void TestSender::ratchet(const QByteArray &theirRatchetPub)
{
    m_pn = m_next;
    m_next = 0;
    // The old private key must take this step before it is replaced below. Its chain key ckr is
    // dropped, as only the new root is needed for the second step.
    auto [rk1, ckr] = RatchetState::kdfRk(m_rk, Primitives::x25519(m_dhs.privateKey, theirRatchetPub));
    m_dhs = Primitives::newX25519KeyPair();
    auto [rk2, cks] = RatchetState::kdfRk(rk1, Primitives::x25519(m_dhs.privateKey, theirRatchetPub));
    m_rk = rk2;
    m_chainStart = cks;
    m_chainKey = cks;
    m_chainIndex = 0;
}
