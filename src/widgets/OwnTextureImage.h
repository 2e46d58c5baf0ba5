#pragma once

#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QUrl>
#include <QtQmlIntegration>

namespace widgets {

// A still picture file (qrc: or file:) drawn like an `Image` with `fillMode: Image.PreserveAspectFit`, smooth,
// but from a texture of its own. An `Image` of a small picture goes into the scene graph's shared atlas, whose
// texture is as large as the window rounded up to powers of two (2048 × 1024, 8 MiB, for the main window):
// the sign-in screens show one small picture, and paying for the whole atlas for it was the largest single
// cost of the card. `sourceSize` is the size the picture is decoded at, as for an `Image` fitted to it: scaled
// to cover that size, keeping its aspect ratio.
class OwnTextureImage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    // The decoded picture's size; empty while there is none (no source, or it could not be read).
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureChanged)
public:
    explicit OwnTextureImage(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize &size);
    QSize pictureSize() const { return m_picture.size(); }

    // The picture at `url` decoded as an `Image` with this `sourceSize` and a fitting fill mode decodes it.
    static QImage decode(const QUrl &url, const QSize &sourceSize);

signals:
    void sourceChanged();
    void sourceSizeChanged();
    void pictureChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    void reload();

    QUrl m_source;
    QSize m_sourceSize;
    QImage m_picture;
    bool m_pictureChanged = false;
};

} // namespace widgets
