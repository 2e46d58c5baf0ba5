/*
 * Builds a self-signed certificate with OpenSSL and returns it with its private key as PEM text,
 * all in memory. make() fills in the certificate, signs it once every field is set, and writes
 * both out through memory BIOs. Failed key generation, extensions or signing throw
 * std::runtime_error.
 */
#include "support/TestCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

std::string bioText(BIO *bio)
{
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied by size while the BIO
    // lives.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("certificate extension");
    // The certificate takes a copy, so `ext` still has to be freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

TestCert TestCert::make(const std::string &host, const std::string &extraAltNames)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        throw std::runtime_error("key generation failed");
    // The field counts from zero: 2 means version 3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(host.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Host "a.test" with extra "DNS:b.test" gives "DNS:a.test,DNS:b.test".
    const std::string altNames = "DNS:" + host + (extraAltNames.empty() ? "" : "," + extraAltNames);
    addExtension(cert.get(), NID_subject_alt_name, altNames.c_str());
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // The identifier is a hash of the certificate's public key, so X509_set_pubkey() must come
    // before.
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("certificate signing failed");

    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_X509(certBio.get(), cert.get());
    return TestCert{host, bioText(keyBio.get()), bioText(certBio.get())};
}

} // namespace testsupport
