#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace services {

// The signed release manifest, checked without any network or coroutine (the fuzz build takes this
// file as it is).

// A verified newer release.
struct UpdateInfo
{
    QString version;
    QString windows; // the release address (https, service host, under "/releases/")
    QString windowsSha256; // 64 lower-case hex digits
    bool operator==(const UpdateInfo &) const = default;
};

// The first line of the signed payload (16 ASCII characters: brand and manifest format version).
inline constexpr const char *kUpdatePayloadTag = "ZelmorManifest/1";

// The signed text: the tag, then "version", "windows", "windowsSha256", "android", "androidSha256"
// (each the member's text or empty), one a line.
QString updateManifestPayload(const nlohmann::ordered_json &manifest);
// An https address on the service host, without user or port, under "/releases/".
bool trustedReleaseUrl(const QString &address, const QString &serviceHost);
// The release of a manifest whose Ed25519 signature (raw 32-byte public key), addresses and digests
// check out, else nothing.
std::optional<UpdateInfo> verifiedManifest(
    const nlohmann::ordered_json &manifest, const QByteArray &publicKey, const QString &serviceHost);
// Whether "a.b.c" is newer than the running version (parts compared as numbers, 0 when not one).
bool isNewerVersion(const QString &version, const QString &runningVersion);

} // namespace services
