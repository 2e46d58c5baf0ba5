/*
 * Wraps OpenSSL's EVP calls for key pairs, agreement, signatures, hashing, key derivation and
 * authenticated encryption in functions over byte arrays. Raw key bytes become an OpenSSL key
 * object for one call only, while the two fetched algorithm handles are kept and shared between
 * calls. Failed library steps throw through need(); an unmatched signature, a bad tag and
 * malformed base64 come back as false or nothing, which callers must test.
 */
#include "crypto/Primitives.h"

#include "crypto/CryptoError.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace crypto {

namespace {

// This deleter and the ones below free OpenSSL objects when their unique_ptr goes out of scope, so
// a throw from need() partway through a function leaks nothing.
struct PkeyFree
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
};
struct KdfCtxFree
{
    void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); }
};
struct MacCtxFree
{
    void operator()(EVP_MAC_CTX *p) const { EVP_MAC_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Fetching an algorithm looks it up in the provider tables each time; these live for the whole process.
EVP_MAC *hmacAlgorithm()
{
    // Initialised once even when several threads arrive together, and never freed. A failed fetch
    // leaves null here for good, so the caller tests the pointer.
    static EVP_MAC *const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

EVP_KDF *hkdfAlgorithm()
{
    static EVP_KDF *const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

const unsigned char *u8(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
// Goes through data(), which detaches, so writing here cannot change another QByteArray that
// shares the buffer. The pointer holds until the array is resized or reassigned.
unsigned char *u8(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

// The EVP calls report success as 1 and failure as 0 or a negative number, so callers compare with
// 1; a plain truth test would take a negative result for success.
void need(bool ok, const char *what)
{
    if (!ok)
        throw CryptoError(std::string("crypto: ") + what + " failed");
}

void needSize(const QByteArray &b, int size, const char *what)
{
    if (b.size() != size)
        throw CryptoError(std::string("crypto: ") + what + " must be " + std::to_string(size) + " bytes");
}

KeyPair pairOf(EVP_PKEY *key)
{
    KeyPair pair;
    pair.privateKey.resize(Primitives::kKeySize);
    pair.publicKey.resize(Primitives::kKeySize);
    // Both lengths go in as the buffer size and come back as the number of bytes written, hence
    // the check after each call.
    size_t privLen = Primitives::kKeySize;
    size_t pubLen = Primitives::kKeySize;
    need(EVP_PKEY_get_raw_private_key(key, u8(pair.privateKey), &privLen) == 1 && privLen == 32, "private key");
    need(EVP_PKEY_get_raw_public_key(key, u8(pair.publicKey), &pubLen) == 1 && pubLen == 32, "public key");
    return pair;
}

KeyPair generate(int type)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(type, nullptr));
    need(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1, "keygen init");
    EVP_PKEY *raw = nullptr;
    need(EVP_PKEY_keygen(ctx.get(), &raw) == 1, "keygen");
    // Owned before pairOf runs, because pairOf can throw.
    Pkey key(raw);
    return pairOf(key.get());
}

Pkey privateKey(int type, const QByteArray &seed)
{
    needSize(seed, Primitives::kKeySize, "private key");
    Pkey key(EVP_PKEY_new_raw_private_key(type, nullptr, u8(seed), size_t(seed.size())));
    need(bool(key), "private key import");
    return key;
}

Pkey publicKey(int type, const QByteArray &pub)
{
    needSize(pub, Primitives::kKeySize, "public key");
    Pkey key(EVP_PKEY_new_raw_public_key(type, nullptr, u8(pub), size_t(pub.size())));
    need(bool(key), "public key import");
    return key;
}

} // namespace

QByteArray Primitives::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    need(count == 0 || RAND_bytes(u8(out), count) == 1, "random");
    return out;
}

KeyPair Primitives::newX25519KeyPair()
{
    return generate(EVP_PKEY_X25519);
}

KeyPair Primitives::newEd25519KeyPair()
{
    return generate(EVP_PKEY_ED25519);
}

// The public half is computed from the seed on import, so the 32 seed bytes are enough to rebuild
// the pair.
KeyPair Primitives::x25519FromSeed(const QByteArray &seed)
{
    return pairOf(privateKey(EVP_PKEY_X25519, seed).get());
}

KeyPair Primitives::ed25519FromSeed(const QByteArray &seed)
{
    return pairOf(privateKey(EVP_PKEY_ED25519, seed).get());
}

// Both sides get the same 32 bytes from their own private key and the other's public key. This is
// raw curve output, to be put through a key derivation before it serves as a key.
QByteArray Primitives::x25519(const QByteArray &priv, const QByteArray &peerPublic)
{
    Pkey own = privateKey(EVP_PKEY_X25519, priv);
    Pkey peer = publicKey(EVP_PKEY_X25519, peerPublic);
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    need(ctx && EVP_PKEY_derive_init(ctx.get()) == 1, "derive init");
    need(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1, "derive peer");
    QByteArray out(kKeySize, Qt::Uninitialized);
    size_t len = size_t(out.size());
    // OpenSSL refuses an all-zero shared secret (a low-order peer key).
    need(EVP_PKEY_derive(ctx.get(), u8(out), &len) == 1 && len == size_t(kKeySize), "x25519");
    return out;
}

QByteArray Primitives::ed25519Sign(const QByteArray &seed, const QByteArray &message)
{
    Pkey key = privateKey(EVP_PKEY_ED25519, seed);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself, so the digest argument stays null and the whole message
    // goes through one EVP_DigestSign call.
    need(ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1, "sign init");
    QByteArray sig(64, Qt::Uninitialized);
    size_t len = size_t(sig.size());
    need(EVP_DigestSign(ctx.get(), u8(sig), &len, u8(message), size_t(message.size())) == 1 && len == 64, "sign");
    return sig;
}

bool Primitives::ed25519Verify(const QByteArray &pub, const QByteArray &message, const QByteArray &signature)
{
    // Wrong sizes can never match, so they give false; without this test a short key would throw
    // from needSize instead.
    if (pub.size() != kKeySize || signature.size() != 64)
        return false;
    Pkey key = publicKey(EVP_PKEY_ED25519, pub);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    need(ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1, "verify init");
    return EVP_DigestVerify(ctx.get(), u8(signature), size_t(signature.size()), u8(message), size_t(message.size()))
        == 1;
}

QByteArray Primitives::sha256(const QByteArray &data)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    need(EVP_Digest(data.constData(), size_t(data.size()), u8(out), &len, EVP_sha256(), nullptr) == 1 && len == 32,
        "sha256");
    return out;
}

QByteArray Primitives::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    EVP_MAC *mac = hmacAlgorithm();
    need(mac != nullptr, "hmac fetch");
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac));
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
    // An empty key still needs a valid pointer.
    static const unsigned char kEmpty = 0;
    const unsigned char *k = key.isEmpty() ? &kEmpty : u8(key);
    need(ctx && EVP_MAC_init(ctx.get(), k, size_t(key.size()), params) == 1, "hmac init");
    need(EVP_MAC_update(ctx.get(), u8(data), size_t(data.size())) == 1, "hmac update");
    QByteArray out(32, Qt::Uninitialized);
    size_t len = 0;
    need(EVP_MAC_final(ctx.get(), u8(out), &len, size_t(out.size())) == 1 && len == 32, "hmac");
    return out;
}

QByteArray Primitives::hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    EVP_KDF *kdf = hkdfAlgorithm();
    need(kdf != nullptr, "hkdf fetch");
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf));
    need(bool(ctx), "hkdf ctx");
    char digest[] = "SHA256";
    // The OSSL_PARAM constructors want non-const pointers, so they get local copies, which must
    // live until EVP_KDF_derive returns. The five slots fit digest, key, salt, info and the end
    // marker.
    QByteArray ikmCopy = ikm, saltCopy = salt, infoCopy = info;
    OSSL_PARAM params[5];
    int i = 0;
    params[i++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[i++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikmCopy.data(), size_t(ikmCopy.size()));
    // Salt and info take a slot only when present: with an empty salt, info lands in slot 2 and
    // the end marker in slot 3.
    if (!saltCopy.isEmpty())
        params[i++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size()));
    if (!infoCopy.isEmpty())
        params[i++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size()));
    params[i] = OSSL_PARAM_construct_end();
    QByteArray out(length, Qt::Uninitialized);
    need(EVP_KDF_derive(ctx.get(), u8(out), size_t(length), params) == 1, "hkdf");
    return out;
}

// Each 32-byte block of output costs the full iteration count, so 64 bytes take twice the work of
// 32.
QByteArray Primitives::pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out(length, Qt::Uninitialized);
    need(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), u8(salt), int(salt.size()), iterations,
             EVP_sha256(), length, u8(out))
            == 1,
        "pbkdf2");
    return out;
}

// The nonce is not part of the result: the caller must keep it with the sealed bytes and never use
// it twice under one key. Five bytes of plaintext give 21 bytes, 5 of ciphertext and 16 of tag.
QByteArray Primitives::aeadSeal(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext, const QByteArray &aad)
{
    // OpenSSL takes key and nonce as bare pointers without lengths, so a short array would be read
    // past its end.
    needSize(key, kKeySize, "key");
    needSize(nonce, kNonceSize, "nonce");
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    need(ctx && EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, u8(key), u8(nonce)) == 1, "seal init");
    int len = 0;
    // A null output buffer marks the input as associated data, authenticated but not encrypted. It
    // has to go in before the plaintext.
    if (!aad.isEmpty())
        need(EVP_EncryptUpdate(ctx.get(), nullptr, &len, u8(aad), int(aad.size())) == 1, "seal aad");
    QByteArray out(plaintext.size() + kTagSize, Qt::Uninitialized);
    int total = 0;
    if (!plaintext.isEmpty()) {
        need(EVP_EncryptUpdate(ctx.get(), u8(out), &len, u8(plaintext), int(plaintext.size())) == 1, "seal");
        total = len;
    }
    need(EVP_EncryptFinal_ex(ctx.get(), u8(out) + total, &len) == 1, "seal final");
    total += len;
    // The tag exists only after the final step, and goes right behind the ciphertext.
    need(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize, u8(out) + total) == 1, "seal tag");
    out.resize(total + kTagSize);
    return out;
}

std::optional<QByteArray> Primitives::aeadOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &ciphertextAndTag, const QByteArray &aad)
{
    needSize(key, kKeySize, "key");
    needSize(nonce, kNonceSize, "nonce");
    // Shorter input cannot hold a tag, and ctLen would turn negative. Exactly 16 bytes pass, as
    // the seal of an empty plaintext.
    if (ciphertextAndTag.size() < kTagSize)
        return std::nullopt;
    const qsizetype ctLen = ciphertextAndTag.size() - kTagSize;
    QByteArray tag = ciphertextAndTag.right(kTagSize);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    need(ctx && EVP_DecryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, u8(key), u8(nonce)) == 1, "open init");
    int len = 0;
    if (!aad.isEmpty())
        need(EVP_DecryptUpdate(ctx.get(), nullptr, &len, u8(aad), int(aad.size())) == 1, "open aad");
    QByteArray out(ctLen, Qt::Uninitialized);
    int total = 0;
    if (ctLen > 0) {
        need(EVP_DecryptUpdate(ctx.get(), u8(out), &len, u8(ciphertextAndTag), int(ctLen)) == 1, "open");
        total = len;
    }
    need(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, u8(tag)) == 1, "open tag");
    // The tag is compared only here, when the decrypted bytes are already in out; on a mismatch
    // they are wiped so that no unauthenticated plaintext stays in this buffer.
    if (EVP_DecryptFinal_ex(ctx.get(), u8(out) + total, &len) != 1) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return std::nullopt;
    }
    out.resize(total + len);
    return out;
}

bool Primitives::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences pile up in acc over the full length, so the running time does not show where the
    // first mismatch sits. 0x05 against 0x04 leaves 0x01, which no later byte can clear.
    unsigned char acc = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        acc |= static_cast<unsigned char>(a[i] ^ b[i]);
    return acc == 0;
}

QString Primitives::toBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> Primitives::fromBase64(const QString &text)
{
    // toLatin1 has no defined result for characters outside Latin-1, so non-ASCII text is refused
    // before the conversion.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace crypto
