#pragma once

#include "crypto/KeyPair.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The sending half of X3DH and the Double Ratchet, written from the same primitives, to drive the
// receiver in tests.
class TestSender
{
public:
    TestSender();

    crypto::KeyPair identitySign;
    crypto::KeyPair identityDh;

    // Starts a session to a device with these public keys; gives the X3DH header.
    nlohmann::ordered_json initiate(const QByteArray &theirIdentityDhPub, const QByteArray &theirSignedPreKeyPub,
        std::optional<std::pair<qint64, QByteArray>> oneTimePreKey = std::nullopt);
    // The ratchet message with number n of the current sending chain.
    QString encrypt(const QByteArray &plaintext, qint64 n);
    QString encrypt(const QByteArray &plaintext) { return encrypt(plaintext, m_next); }
    // A new sending chain after hearing the peer's ratchet key.
    void ratchet(const QByteArray &theirRatchetPub);

    QByteArray ratchetPub() const { return m_dhs.publicKey; }
    qint64 sentInChain() const { return m_next; }

private:
    crypto::KeyPair m_dhs;
    QByteArray m_rk;
    QByteArray m_chainStart;
    // The running chain: m_chainKey gives the key of message m_chainIndex, so sending in order costs one
    // step per message; an earlier number starts again from m_chainStart.
    QByteArray m_chainKey;
    qint64 m_chainIndex = 0;
    qint64 m_next = 0;
    qint64 m_pn = 0;
};
