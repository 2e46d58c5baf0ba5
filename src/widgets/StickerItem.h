#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace rlottie {
class Animation;
}

namespace widgets {

// One sticker or custom emoji drawn in its square, whatever it is made of: SVG (sanitised: nothing outside
// the picture is loaded), Lottie (checked and capped; played off the GUI thread while `animate` is set and
// the item is visible), a raster (decoded on a worker within the allocation limit), a glyph, or a hosted
// file of the service (fetched through the media cache, which re-signs expired addresses). Anything that
// fails shows "🖼".
class StickerItem : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY contentChanged)
    Q_PROPERTY(QString stickerData READ stickerData WRITE setStickerData NOTIFY contentChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY animateChanged)
    // "glyph", "picture", "fallback" or "loading": what is drawn now.
    Q_PROPERTY(QString shown READ shown NOTIFY shownChanged)
public:
    explicit StickerItem(QQuickItem *parent = nullptr);
    ~StickerItem() override;

    const QString &format() const { return m_format; }
    void setFormat(const QString &format);
    const QString &stickerData() const { return m_data; }
    void setStickerData(const QString &data);
    bool animate() const { return m_animate; }
    void setAnimate(bool animate);
    const QString &shown() const { return m_shown; }

    void paint(QPainter *painter) override;

signals:
    void contentChanged();
    void animateChanged();
    void shownChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    struct Decoded;
    void reload();
    void decode(QByteArray bytes, int kind);
    void applyDecoded(const Decoded &decoded, quint64 generation);
    void setShown(const QString &shown);
    void tick();
    void updateTimer();
    int pixelSize() const;

    QString m_format = QStringLiteral("svg");
    QString m_data;
    bool m_animate = false;
    QString m_shown = QStringLiteral("loading");
    QString m_glyph;
    QImage m_image;
    int m_decodedPx = 0; // the square the picture was (or is being) decoded for
    std::shared_ptr<rlottie::Animation> m_lottie;
    int m_frame = 0;
    bool m_rendering = false;
    bool m_reloadPending = false; // asked for before the item was complete
    quint64 m_generation = 0;
    QTimer m_timer;
};

} // namespace widgets
