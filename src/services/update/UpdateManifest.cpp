/*
 * Decides whether a release manifest can be believed and whether a version is newer.
 * verifiedManifest rebuilds the signed text from the manifest's members, checks the signature over
 * it, and only then looks at the addresses and digests. It does not compare versions; the caller
 * does that with isNewerVersion. The functions work on their arguments alone and share no state.
 */
#include "services/update/UpdateManifest.h"

#include <QStringList>
#include <QUrl>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace services {

using Json = nlohmann::ordered_json;

namespace {

// A missing member and one that is not a string both read as empty. The type is tested before get,
// which would otherwise throw.
QString textAt(const Json &manifest, const char *key)
{
    if (!manifest.is_object())
        return {};
    const auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool isSha256Hex(const QString &text)
{
    // Exactly the 64 digits: a pattern's "$" would also pass a line break after them.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

bool ed25519Verify(const QByteArray &publicKey, const QByteArray &signature, const QByteArray &message)
{
    // OpenSSL gets a bare pointer and the fixed length 32, so a shorter key would be read past its
    // end.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; a mismatch gives 0 and an error can give a negative value, which would
    // pass as true without the comparison.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
        == 1;
}

} // namespace

QString updateManifestPayload(const Json &manifest)
{
    QStringList lines{QString::fromLatin1(kUpdatePayloadTag)};
    // The signer has to use the same members in the same order. An empty member keeps its line, so
    // the positions never shift. Other members are not covered by the signature, so
    // verifiedManifest reads just these and "sig".
    for (const char *key : {"version", "windows", "windowsSha256", "android", "androidSha256"})
        lines.push_back(textAt(manifest, key));
    return lines.join(QLatin1Char('\n'));
}

bool trustedReleaseUrl(const QString &address, const QString &serviceHost)
{
    const QUrl url(address, QUrl::StrictMode);
    // The port is -1 only when the address names none, so even an explicit ":443" is refused. The
    // host has to match as a whole; a subdomain of it does not pass.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.host().compare(serviceHost, Qt::CaseInsensitive) == 0 && url.userInfo().isEmpty() && url.port() == -1
        && url.path().startsWith(QLatin1String("/releases/"));
}

std::optional<UpdateInfo> verifiedManifest(
    const Json &manifest, const QByteArray &publicKey, const QString &serviceHost)
{
    const QString sig = textAt(manifest, "sig");
    if (sig.isEmpty())
        return std::nullopt;
    // One character outside the base64 alphabet makes the whole result false instead of being
    // skipped.
    const auto signature = QByteArray::fromBase64Encoding(sig.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !ed25519Verify(publicKey, *signature, updateManifestPayload(manifest).toUtf8()))
        return std::nullopt;
    const QString windows = textAt(manifest, "windows");
    const QString android = textAt(manifest, "android");
    const QString windowsSha = textAt(manifest, "windowsSha256");
    const QString androidSha = textAt(manifest, "androidSha256");
    // The Android members are checked although the result carries only the Windows ones: a fault
    // in either refuses the whole manifest.
    if (!trustedReleaseUrl(windows, serviceHost) || !trustedReleaseUrl(android, serviceHost) || !isSha256Hex(windowsSha)
        || !isSha256Hex(androidSha))
        return std::nullopt;
    return UpdateInfo{textAt(manifest, "version"), windows, windowsSha};
}

bool isNewerVersion(const QString &version, const QString &runningVersion)
{
    const QStringList candidate = version.split(QLatin1Char('.'));
    const QStringList running = runningVersion.split(QLatin1Char('.'));
    // A part that is absent, not a number or too large for 64 bits counts as 0, so "1.2" equals
    // "1.2.0".
    const auto part = [](const QStringList &parts, int i) {
        bool ok = false;
        const qint64 n = i < parts.size() ? parts[i].trimmed().toLongLong(&ok) : 0;
        return ok ? n : 0;
    };
    // The first differing part decides: "1.10.0" against "1.9.5" ties on 1, then 10 > 9 gives
    // true. A fourth part is ignored.
    for (int i = 0; i < 3; ++i) {
        const qint64 a = part(candidate, i);
        const qint64 b = part(running, i);
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace services
