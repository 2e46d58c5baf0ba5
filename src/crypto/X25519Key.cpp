/*
 * Wraps OpenSSL's X25519 keys so that a pair can be imported once and used for several agreements.
 * A key comes from generate() or fromPair(), which fill the OpenSSL handle and the raw byte pair
 * together; agree() then works from the handle. OpenSSL results go through need(), which turns a
 * failure into CryptoError, and the handles sit in smart pointers so that such a throw still frees
 * them.
 */
#include "crypto/X25519Key.h"

#include "crypto/CryptoError.h"
#include "crypto/Primitives.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace crypto {

namespace {

struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Callers pass "result == 1" and not a plain truth test, because OpenSSL can report failure with a
// negative value as well as with 0.
void need(bool ok, const char *what)
{
    if (!ok)
        throw CryptoError(std::string("crypto: ") + what + " failed");
}

// A null key gives a pointer that tests false, which agree() relies on to spot a peer key that
// failed to import.
std::shared_ptr<EVP_PKEY> owned(EVP_PKEY *key)
{
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

QByteArray rawKey(const EVP_PKEY *key, bool privateHalf)
{
    QByteArray out(Primitives::kKeySize, Qt::Uninitialized);
    // Goes in as the buffer's size and comes back as the number of bytes written, so it is checked
    // again after the call.
    size_t len = size_t(out.size());
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    const int ok
        = privateHalf ? EVP_PKEY_get_raw_private_key(key, bytes, &len) : EVP_PKEY_get_raw_public_key(key, bytes, &len);
    need(ok == 1 && len == size_t(Primitives::kKeySize), privateHalf ? "private key" : "public key");
    return out;
}

} // namespace

X25519Key X25519Key::generate()
{
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    need(ctx && EVP_PKEY_keygen_init(ctx.get()) == 1, "keygen init");
    EVP_PKEY *raw = nullptr;
    need(EVP_PKEY_keygen(ctx.get(), &raw) == 1, "keygen");
    X25519Key key;
    // Ownership is taken before rawKey(), which can throw and would otherwise leak the new key.
    key.m_key = owned(raw);
    key.m_pair = {rawKey(raw, true), rawKey(raw, false)};
    return key;
}

X25519Key X25519Key::fromPair(const KeyPair &pair)
{
    if (pair.privateKey.size() != Primitives::kKeySize)
        throw CryptoError("crypto: private key must be 32 bytes");
    if (pair.publicKey.size() != Primitives::kKeySize) {
        // No usable public half: import the private key alone and let OpenSSL compute it.
        EVP_PKEY *raw = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr,
            reinterpret_cast<const unsigned char *>(pair.privateKey.constData()), size_t(pair.privateKey.size()));
        need(raw != nullptr, "private key import");
        X25519Key key;
        key.m_key = owned(raw);
        key.m_pair = {pair.privateKey, rawKey(raw, false)};
        return key;
    }
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr));
    need(ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1, "key import init");
    // The parameters only read the bytes; OpenSSL copies them into the key.
    QByteArray priv = pair.privateKey;
    QByteArray pub = pair.publicKey;
    // OpenSSL's parameter type takes non-const pointers, hence the local copies. The array holds
    // just their addresses, so they must stay alive until EVP_PKEY_fromdata() has run.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PRIV_KEY, priv.data(), size_t(priv.size())),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, pub.data(), size_t(pub.size())),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY *raw = nullptr;
    need(EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_KEYPAIR, params) == 1, "private key import");
    X25519Key key;
    key.m_key = owned(raw);
    key.m_pair = pair;
    return key;
}

QByteArray X25519Key::agree(const QByteArray &peerPublic) const
{
    if (peerPublic.size() != Primitives::kKeySize)
        throw CryptoError("crypto: public key must be 32 bytes");
    const auto peer = owned(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
        reinterpret_cast<const unsigned char *>(peerPublic.constData()), size_t(peerPublic.size())));
    need(bool(peer), "public key import");
    // The context is made anew for each call, so no peer is left over from an earlier agreement.
    PkeyCtx ctx(EVP_PKEY_CTX_new(m_key.get(), nullptr));
    need(ctx && EVP_PKEY_derive_init(ctx.get()) == 1, "derive init");
    need(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1, "derive peer");
    QByteArray out(Primitives::kKeySize, Qt::Uninitialized);
    size_t len = size_t(out.size());
    // OpenSSL refuses an all-zero shared secret (a low-order peer key).
    need(EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len) == 1
            && len == size_t(Primitives::kKeySize),
        "x25519");
    return out;
}

} // namespace crypto
