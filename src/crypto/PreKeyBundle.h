#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace crypto {

// The public key material a sender needs to start a session with one device of a user.
struct PreKeyBundle
{
    QByteArray identitySignPub;
    QByteArray identityDhPub;
    QByteArray signedPreKeyPub;
    QByteArray signedPreKeySig;
    qint64 signedPreKeyId = 0;
    std::optional<QByteArray> oneTimePreKeyPub;
    qint64 oneTimePreKeyId = -1;

    nlohmann::ordered_json toJson() const;
    bool operator==(const PreKeyBundle &) const = default;
};

// One device of a user with its bundle.
struct E2eeDeviceBundle
{
    QString deviceId;
    PreKeyBundle bundle;
    bool operator==(const E2eeDeviceBundle &) const = default;
};

} // namespace crypto
