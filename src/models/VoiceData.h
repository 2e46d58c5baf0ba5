#pragma once

#include "models/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace model {

// A voice note: display duration, local file and/or hosted address, waveform samples.
struct VoiceData
{
    QString dur = QStringLiteral("0:00");
    std::optional<QString> path;
    std::optional<QString> url;
    std::optional<QList<double>> wave;

    Json toJson() const;
    static std::optional<VoiceData> fromJson(const Json &json, QString *error = nullptr);

    bool operator==(const VoiceData &) const = default;
};

} // namespace model
