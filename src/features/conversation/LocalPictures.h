#pragma once

#include "models/MediaFile.h"

#include <QByteArray>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace conversation {

// Pictures held only in memory (pasted, photographed, picked files not yet sent) for Image items: the bytes are
// registered once (shared, not copied) and decoded on the image loader's thread at the size the item asks for.
class LocalPictures : public QQuickImageProvider
{
public:
    static constexpr const char *kName = "localpicture";
    static constexpr int kKept = 48; // the oldest registrations beyond this are forgotten

    LocalPictures();

    // "image://localpicture/<key>" for these bytes; the provider is added to the engine when it lacks it.
    static QString sourceFor(QQmlEngine *engine, const QByteArray &bytes);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Where a file not yet uploaded is drawn from: its bytes in memory (through the engine's local pictures), else its
// local path when that holds 1 byte to 16 MiB; empty when there is nothing to draw.
QString localPhotoSource(const model::MediaFile &file, QQmlEngine *engine);

} // namespace conversation
