// The release manifest from the service host: no crash, and a release is offered only with a trusted
// address and a digest of exactly 64 lower-case hex digits. The fuzzer signs what it builds with a
// key of its own (first byte odd), so the checks after the signature are reached too.
#include "services/update/UpdateManifest.h"
#include "util/JsonText.h"

#include <QUrl>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const QString kHost = QStringLiteral("api.talvik.chat");

struct Signer
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length);
        return raw;
    }
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray sig(64, '\0');
        size_t length = 64;
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &length,
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        return sig;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Signer signer;
    static const QByteArray publicKey = signer.publicKey();
    if (size == 0)
        return 0;
    auto json = util::parseJsonText<nlohmann::ordered_json>(
        QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    if (!json)
        return 0;
    if ((data[0] & 1) && json->is_object())
        (*json)["sig"] = signer.sign(services::updateManifestPayload(*json).toUtf8()).toBase64().toStdString();
    const auto release = services::verifiedManifest(*json, publicKey, kHost);
    if (release) {
        if (!services::trustedReleaseUrl(release->windows, kHost) || release->windowsSha256.size() != 64)
            __builtin_trap();
        for (const QChar c : release->windowsSha256) {
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
                __builtin_trap();
        }
        (void)services::isNewerVersion(release->version, QStringLiteral("0.23.57"));
    }
    return 0;
}
