/*
 * Turns the directory's JSON answer into device bundles and treats bad input in two ways. An entry
 * that lacks a member is skipped, while a member of the wrong type or with broken base64 throws
 * BadMember, which the parser catches to give up the whole list. Valid JSON of another shape
 * yields an empty list without an error.
 */
#include "services/e2ee/E2eeDeviceList.h"

#include "crypto/Primitives.h"
#include "util/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace services {

using Json = nlohmann::ordered_json;

namespace {

struct BadMember
{
    std::string what;
};

// A text or null member; any other type fails the whole answer.
std::optional<QString> optText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw BadMember{std::string(key) + " is not a text"};
    return util::textFromUtf8(it->get_ref<const std::string &>());
}

QByteArray b64(const QString &text, const char *key)
{
    const auto bytes = crypto::Primitives::fromBase64(text);
    if (!bytes)
        throw BadMember{std::string(key) + " is not base64"};
    return *bytes;
}

// Accepts an integer, or a fraction cut towards zero: 7.9 gives 7. Absent and null both give 0.
qint64 keyId(const Json &object)
{
    const auto it = object.find("signedPreKeyId");
    if (it == object.end() || it->is_null())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = std::trunc(it->get<double>());
        // The bound lies below 2^63 (about 9.22e18), so the cast stays defined; 1e19 falls through
        // to the throw.
        if (std::isfinite(d) && std::abs(d) < 9.0e18)
            return qint64(d);
    }
    throw BadMember{"signedPreKeyId is not a number"};
}

} // namespace

// error is written only on failure, so the caller passes a valid, empty string and tests it
// afterwards.
QList<crypto::E2eeDeviceBundle> parseE2eeDevices(const QByteArray &body, QString *error)
{
    QList<crypto::E2eeDeviceBundle> out;
    const std::optional<Json> parsed = util::parseJsonText<Json>(body);
    if (!parsed) {
        *error = QStringLiteral("invalid JSON");
        return {};
    }
    const Json &json = *parsed;
    if (!json.is_object())
        return {};
    const auto devices = json.find("devices");
    if (devices == json.end() || !devices->is_array())
        return {};
    try {
        for (const Json &item : *devices) {
            if (!item.is_object())
                continue;
            const QString deviceId = optText(item, "deviceId").value_or(QString());
            const auto sign = optText(item, "identitySignPub");
            const auto dh = optText(item, "identityDhPub");
            const auto spk = optText(item, "signedPreKeyPub");
            const auto sig = optText(item, "signedPreKeySig");
            // The type checks above have already run, so an incomplete entry with a member of the
            // wrong type still fails the whole answer.
            if (deviceId.isEmpty() || !sign || !dh || !spk || !sig)
                continue;
            crypto::PreKeyBundle bundle;
            bundle.identitySignPub = b64(*sign, "identitySignPub");
            bundle.identityDhPub = b64(*dh, "identityDhPub");
            bundle.signedPreKeyPub = b64(*spk, "signedPreKeyPub");
            bundle.signedPreKeySig = b64(*sig, "signedPreKeySig");
            bundle.signedPreKeyId = keyId(item);
            out.push_back({deviceId, bundle});
        }
    } catch (const BadMember &bad) {
        *error = QString::fromStdString(bad.what);
        // Bundles collected from earlier entries are dropped too.
        return {};
    }
    return out;
}

} // namespace services
