#pragma once

#include <QByteArray>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace chat {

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

} // namespace chat
