/*
 * Creates and checks the service's secrets on top of OpenSSL: salted password hashes, random
 * tokens and codes, TOTP codes and a self-signed certificate. Random values start in randomBytes,
 * which throws when the generator fails, so no caller gets a weak or partial value. Both checks
 * recompute the expected text and compare it through equalSecret: checkPassword with the salt and
 * iteration count kept in the stored hash, checkTotp with codes from totpCode. Malformed stored
 * hashes and secrets make a check return false, while failures inside key derivation or
 * certificate signing throw.
 */
#include "localservice/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace localservice::secrets {

namespace {

// Used for new hashes only. The count is written into each stored text and read back from there,
// so changing it leaves older hashes checkable.
constexpr int kIterations = 100000;

std::string hex(const unsigned char *data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Reverses hex(), accepting lower-case digits only. A bad digit discards everything decoded so
// far, and checkPassword takes the empty result as a malformed salt.
std::vector<unsigned char> unhex(const std::string &text)
{
    std::vector<unsigned char> out;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = value(text[i]);
        const int lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

std::vector<unsigned char> randomBytes(int count)
{
    std::vector<unsigned char> out(static_cast<std::size_t>(count));
    if (RAND_bytes(out.data(), count) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

// The 32 derived bytes come back as 64 hex digits, the form in which hashPassword stores them and
// checkPassword compares them.
std::string derive(const std::string &password, const std::vector<unsigned char> &salt, int iterations)
{
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()), iterations,
            EVP_sha256(), sizeof out, out)
        != 1)
        throw std::runtime_error("password hashing failed");
    return hex(out, sizeof out);
}

std::vector<unsigned char> base32Decode(const std::string &text)
{
    std::vector<unsigned char> out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a';
        else if (c >= '2' && c <= '7')
            v = c - '2' + 26;
        else if (c == '=' || c == ' ')
            continue;
        else
            return {};
        // Each character adds 5 bits, and a byte is taken from the top once 8 are waiting. "MZ"
        // gives 12 * 32 + 25 = 409 in 10 bits; 409 >> 2 = 102 is the byte, and 2 bits stay for the
        // next round. Old bits shifted out of the buffer have already been used; bits left at the
        // end are dropped.
        buffer = (buffer << 5) | unsigned(v);
        bits += 5;
        if (bits >= 8) {
            out.push_back(static_cast<unsigned char>((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("certificate extension");
    // X509_add_ext stores a copy, so the extension built here still has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::string bioText(BIO *bio)
{
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

std::string hashPassword(const std::string &password)
{
    // A new salt for each call makes two hashes of the same password differ; the salt travels in
    // the result, since checking needs it.
    const auto salt = randomBytes(16);
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + hex(salt.data(), salt.size()) + "$"
        + derive(password, salt, kIterations);
}

bool checkPassword(const std::string &password, const std::string &stored)
{
    // pbkdf2-sha256$<iterations>$<salt>$<hash>
    const auto a = stored.find('$');
    // A failed find gives npos, and npos + 1 wraps to 0, so the later searches merely start again
    // from the front. That is why all three positions are tested together before any substr uses
    // them.
    const auto b = stored.find('$', a + 1);
    const auto c = stored.find('$', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos
        || stored.substr(0, a) != "pbkdf2-sha256")
        return false;
    int iterations = 0;
    try {
        iterations = std::stoi(stored.substr(a + 1, b - a - 1));
    } catch (const std::exception &) {
        return false;
    }
    // The upper bound limits how long a single check can run on a damaged or oversized count; zero
    // and negative counts are refused before derivation.
    if (iterations < 1 || iterations > 10'000'000)
        return false;
    const auto salt = unhex(stored.substr(b + 1, c - b - 1));
    if (salt.empty())
        return false;
    return equalSecret(derive(password, salt, iterations), stored.substr(c + 1));
}

std::string randomHex(int bytes)
{
    const auto data = randomBytes(bytes);
    return hex(data.data(), data.size());
}

std::string randomBase32(int bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const auto data = randomBytes(bytes);
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char byte : data) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out += alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // Leftover bits are padded with zeros on the right to fill a last character. The single byte
    // 0xFF gives "7" from its first five bits, then 111 becomes 11100 = 28, which is "4".
    if (bits > 0)
        out += alphabet[(buffer << (5 - bits)) & 31];
    return out;
}

std::string randomCode()
{
    const auto data = randomBytes(4);
    const std::uint32_t v = (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16)
        | (std::uint32_t(data[2]) << 8) | std::uint32_t(data[3]);
    std::string code = std::to_string(v % 1000000);
    // The remainder may have fewer than six digits, so zeros go in front: 42 becomes "000042".
    return std::string(6 - code.size(), '0') + code;
}

std::string sha256Hex(const std::string &text)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), out, &size, EVP_sha256(), nullptr);
    return hex(out, size);
}

bool equalSecret(const std::string &a, const std::string &b)
{
    // Sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both texts.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string totpCode(const std::string &base32Secret, std::int64_t unixSeconds)
{
    const auto key = base32Decode(base32Secret);
    if (key.empty())
        return {};
    // The time step number is the HMAC message, written as eight bytes with the highest first:
    // second 59 gives step 1, so seven zero bytes and then 1.
    std::uint64_t counter = static_cast<std::uint64_t>(unixSeconds / 30);
    unsigned char message[8];
    for (int i = 7; i >= 0; --i) {
        message[i] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), message, sizeof message, mac, &macSize);
    // The low four bits of the last MAC byte choose where to read, from 0 to 15. Four bytes from
    // there end at index 18 at most, inside the 20 bytes of SHA-1. Masking with 0x7f drops the top
    // bit, leaving a 31-bit number.
    const int offset = mac[macSize - 1] & 0x0f;
    const std::uint32_t binary = ((std::uint32_t(mac[offset]) & 0x7f) << 24) | (std::uint32_t(mac[offset + 1]) << 16)
        | (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
    std::string code = std::to_string(binary % 1000000);
    return std::string(6 - code.size(), '0') + code;
}

bool checkTotp(const std::string &base32Secret, const std::string &code, std::int64_t unixSeconds)
{
    if (code.size() != 6)
        return false;
    // The current step is tried first, then its neighbours: at second 65 these are steps 2, 1 and
    // 3. A secret that cannot be decoded yields an empty expected code, which must not count as a
    // match.
    for (const int step : {0, -30, 30}) {
        const std::string expected = totpCode(base32Secret, unixSeconds + step);
        if (!expected.empty() && equalSecret(expected, code))
            return true;
    }
    return false;
}

KeyPair makeCertificate()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        throw std::runtime_error("key generation failed");
    // The version field counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(cert.get(), 2);
    const auto serial = randomBytes(8);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(serial.data(), int(serial.size()), nullptr), BN_free);
    BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
    // Validity starts an hour in the past, so a client whose clock runs slightly behind does not
    // see a certificate from the future.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3L * 365 * 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    // The issuer is copied from the subject, so the common name has to be in place by now.
    X509_set_issuer_name(cert.get(), name);
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // "hash" derives the identifier from the certificate's public key, which therefore has to be
    // set earlier.
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // The signature covers all the fields and extensions, so signing comes after the last change.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("certificate signing failed");
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_X509(certBio.get(), cert.get());
    return {bioText(keyBio.get()), bioText(certBio.get())};
}

} // namespace localservice::secrets
