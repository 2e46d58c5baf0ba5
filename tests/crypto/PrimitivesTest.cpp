/*
 * Pins the cryptographic primitives to fixed answers, then checks the properties no fixed answer
 * covers. HKDF, HMAC, ChaCha20-Poly1305 and the X25519 public keys are compared with published
 * vectors, so a swapped argument or changed output layout shows up at once. Ed25519 uses fresh
 * keys and is checked by signing and verifying. The last test holds X25519Key to the same results
 * as the byte-array functions, since both must agree with the same peers.
 */
#include "crypto/Primitives.h"
#include "crypto/CryptoError.h"
#include "crypto/X25519Key.h"

#include <gtest/gtest.h>

using crypto::Primitives;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a vector shows up as
// a wrong length or value and not as an error here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

TEST(PrimitivesTest, HkdfRfc5869Case1)
{
    // The arguments are input key, salt, info and length. At 42 bytes the output needs two SHA-256
    // blocks, 32 bytes and then 10 of the second, so the expansion loop is covered too.
    const QByteArray okm = Primitives::hkdfSha256(hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"),
        hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42);
    EXPECT_EQ(okm.toHex(),
        QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b8871858"
                   "65"));
}

TEST(PrimitivesTest, HmacSha256Rfc4231Case2)
{
    EXPECT_EQ(Primitives::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
        QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(PrimitivesTest, ChaCha20Poly1305Rfc8439)
{
    const QByteArray key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const QByteArray nonce = hex("070000004041424344454647");
    const QByteArray aad = hex("50515253c0c1c2c3c4c5c6c7");
    const QByteArray plain = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                             "future, sunscreen would be it.";
    const QByteArray expected = hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca96712"
                                    "82fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58"
                                    "fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116"
                                    "1ae10b594f09e26a7e902ecbd0600691");
    // The result is the ciphertext followed directly by the 16-byte tag, 114 + 16 = 130 bytes
    // here. The nonce is not included, so the caller has to carry it.
    const QByteArray sealed = Primitives::aeadSeal(key, nonce, plain, aad);
    EXPECT_EQ(sealed.toHex(), expected.toHex());
    EXPECT_EQ(Primitives::aeadOpen(key, nonce, sealed, aad), plain);

    QByteArray tampered = sealed;
    // One flipped bit in the ciphertext must give an empty result, and so must intact bytes with
    // different associated data.
    tampered[0] = char(tampered[0] ^ 1);
    EXPECT_FALSE(Primitives::aeadOpen(key, nonce, tampered, aad));
    EXPECT_FALSE(Primitives::aeadOpen(key, nonce, sealed, aad + "x"));
}

TEST(PrimitivesTest, X25519Rfc7748KeysAgree)
{
    const auto alice
        = Primitives::x25519FromSeed(hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
    const auto bob
        = Primitives::x25519FromSeed(hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"));
    EXPECT_EQ(alice.publicKey.toHex(), QByteArray("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    EXPECT_EQ(bob.publicKey.toHex(), QByteArray("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
    // Each side combines its own private key with the other's public key and must reach the same
    // secret.
    EXPECT_EQ(Primitives::x25519(alice.privateKey, bob.publicKey), Primitives::x25519(bob.privateKey, alice.publicKey));
}

TEST(PrimitivesTest, Ed25519SignsAndVerifies)
{
    const auto pair = Primitives::newEd25519KeyPair();
    const QByteArray sig = Primitives::ed25519Sign(pair.privateKey, "payload");
    EXPECT_EQ(sig.size(), 64);
    EXPECT_TRUE(Primitives::ed25519Verify(pair.publicKey, "payload", sig));
    EXPECT_FALSE(Primitives::ed25519Verify(pair.publicKey, "payloaD", sig));
    // The private key is the seed itself, so the public half can be rebuilt from it alone.
    EXPECT_EQ(Primitives::ed25519FromSeed(pair.privateKey).publicKey, pair.publicKey);
}

TEST(PrimitivesTest, Base64IsStrict)
{
    EXPECT_EQ(Primitives::fromBase64(QStringLiteral("aGk=")), QByteArray("hi"));
    // Qt's default base64 decoding skips characters outside the alphabet, which would let these
    // through as other bytes. Here one such character rejects the whole text.
    for (const char *bad : {"aGk*", "a Gk=", "@@@@"})
        EXPECT_FALSE(Primitives::fromBase64(QString::fromLatin1(bad))) << bad;
    // The third character is a Cyrillic letter that resembles a Latin k, so it lies outside
    // Latin-1 and cannot go through the loop above.
    EXPECT_FALSE(Primitives::fromBase64(QStringLiteral("aGкk")));
}

} // namespace

TEST(X25519KeyTest, HeldKeysAgreeLikeTheBytePath)
{
    const crypto::KeyPair mine = Primitives::newX25519KeyPair();
    const crypto::KeyPair peer = Primitives::newX25519KeyPair();
    const QByteArray expected = Primitives::x25519(mine.privateKey, peer.publicKey);
    // A key held as an object must give the same secret as the raw bytes, or the two paths could
    // not share a session.
    EXPECT_EQ(crypto::X25519Key::fromPair(mine).agree(peer.publicKey), expected);
    // without a usable public half the key is imported from its private half alone
    const crypto::X25519Key noPub = crypto::X25519Key::fromPair({mine.privateKey, {}});
    EXPECT_EQ(noPub.pair().publicKey, mine.publicKey);
    EXPECT_EQ(noPub.agree(peer.publicKey), expected);

    const crypto::X25519Key fresh = crypto::X25519Key::generate();
    EXPECT_EQ(Primitives::x25519FromSeed(fresh.pair().privateKey).publicKey, fresh.pair().publicKey);
    EXPECT_EQ(fresh.agree(peer.publicKey), Primitives::x25519(peer.privateKey, fresh.pair().publicKey));

    // A private half of 31 bytes, one short, throws even though the public half is valid.
    EXPECT_THROW(crypto::X25519Key::fromPair({QByteArray(31, 'x'), mine.publicKey}), crypto::CryptoError);
    EXPECT_THROW(fresh.agree(QByteArray(32, '\0')), crypto::CryptoError); // a low-order point
}
