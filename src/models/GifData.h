#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// A GIF, or a decorative emoji tile (`e` over the gradient `bg`, captioned `label`) when `url` is empty.
struct GifData
{
    QString id; // the provider's item id; non-empty makes it eligible for favourites
    QString url;
    QString previewUrl;
    qint64 width = 0;
    qint64 height = 0;
    QString title;
    QString e;
    QString label;
    QString bg;

    Json toJson() const;
    static std::optional<GifData> fromJson(const Json &json, QString *error = nullptr);

    // One item of the GIF proxy's search or trending answer. Never fails: unknown shapes give empty fields.
    static GifData fromKlipy(const Json &item);

    bool operator==(const GifData &) const = default;
};

} // namespace model
