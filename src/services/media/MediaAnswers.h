#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace services {

// What the service's media endpoints answer, read from the body: coroutine-free, so the fuzz build
// takes it as it is.

// The upload slot ({"uploadUrl", "path", "contentType", "maxBytes"}).
struct UploadSlot
{
    QString uploadUrl;
    QString path;
    QString contentType;
    std::optional<double> maxBytes;
};

// The slot of an answer that has the three texts; nothing otherwise. maxBytes is kept when it is a number.
std::optional<UploadSlot> readUploadSlot(const QByteArray &body);

// The signed addresses of a "/media-sign" answer ({"paths": [...]}), in order (a non-text entry as
// its JSON text); nothing when the answer is not such an object.
std::optional<QStringList> readSignedPaths(const QByteArray &body);

} // namespace services
