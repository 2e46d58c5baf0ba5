#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPromise>
#include <QRect>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

namespace profile {

// The photo cropper's state: the picked image, the user's zoom and shift over the crop box, and the render
// of the chosen part. Decoding and encoding run on worker threads with copies of their input; a result that
// comes back after the card closed is dropped.
class PhotoCropModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showPhotoCrop")
    Q_PROPERTY(bool avatar READ avatar CONSTANT)
    Q_PROPERTY(double cropW READ cropW CONSTANT)
    Q_PROPERTY(double cropH READ cropH CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY changed)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY changed)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY changed)
    // The image's drawn scale: scale × cover scale.
    Q_PROPERTY(double drawScale READ drawScale NOTIFY changed)

public:
    static constexpr double kBox = 280;
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 4.0;

    // Decoding starts at once.
    PhotoCropModel(QByteArray bytes, bool avatar, double aspect, QObject *parent = nullptr);
    ~PhotoCropModel() override;

    bool avatar() const { return m_avatar; }
    double aspect() const { return m_aspect; }
    double cropW() const { return m_aspect >= 1 ? kBox : kBox * m_aspect; }
    double cropH() const { return m_aspect >= 1 ? kBox / m_aspect : kBox; }
    int maxSide() const { return m_avatar ? 512 : 1024; }
    int outW() const { return int(m_aspect >= 1 ? maxSide() : maxSide() * m_aspect); }
    int outH() const { return int(m_aspect >= 1 ? maxSide() / m_aspect : maxSide()); }
    double coverScale() const;
    bool ready() const { return m_width > 0 && m_height > 0; }
    bool failed() const { return m_failed; }
    bool busy() const { return m_busy; }
    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    int frameCount() const { return m_frames; }
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    double offsetX() const { return m_offset.x(); }
    double offsetY() const { return m_offset.y(); }
    double drawScale() const { return m_scale * coverScale(); }
    const QImage &image() const { return m_image; }
    // An animated GIF keeps its frames: it is cropped in source pixels instead of rendered.
    bool animated() const;
    QRect sourceCropRect() const;

    // The offset pulled back so that the image covers the whole box.
    QPointF clampedOffset(QPointF offset) const;
    // Zoom within 1 to 4, with the offset given or the current one, clamped.
    Q_INVOKABLE void setScale(double value);
    void setScale(double value, QPointF offset);
    // A drag or pinch inside the box: its start, then each update with the pinch's scale and focal point.
    Q_INVOKABLE void beginGesture(double x, double y);
    Q_INVOKABLE void updateGesture(double gestureScale, double x, double y);
    // A wheel or trackpad scroll over the box; `dy` in logical pixels, positive scrolling down (zooms out).
    Q_INVOKABLE void scroll(double dy);
    // A mouse wheel turn in eighths of a degree (120 a notch, positive away from the user).
    Q_INVOKABLE void wheel(int angleDeltaY);
    Q_INVOKABLE void reset();

    // "Готово": renders the chosen part on a worker and closes with it; inert while busy, before the image
    // size is known and after decoding failed.
    Q_INVOKABLE void save();
    // "Отмена" and a tap outside the card.
    Q_INVOKABLE void cancel();
    bool closed() const { return m_closed; }
    // What the card closes with; it ends also when the card goes without an answer.
    QFuture<std::optional<QByteArray>> result() const { return m_result->future(); }

    // The still render, pure (worker thread): the image drawn into the output size, round-cornered for a
    // non-avatar; JPEG for an avatar, PNG otherwise. Empty on failure.
    struct RenderJob
    {
        QImage image;
        bool avatar = true;
        double cropW = kBox, cropH = kBox;
        int outW = 512, outH = 512;
        double scale = 1;
        QPointF offset;
    };
    static QByteArray render(const RenderJob &job);
    RenderJob renderJob() const;

signals:
    void changed();
    // Once: the bytes, or nothing.
    void closedWith(const QByteArray &bytes, bool ok);
    // A failure the user is told about ("Не удалось обработать фото").
    void failedToProcess();

private:
    void finish(std::optional<QByteArray> result);

    std::shared_ptr<QPromise<std::optional<QByteArray>>> m_result;
    QByteArray m_bytes;
    bool m_avatar;
    double m_aspect;
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 1;
    bool m_failed = false;
    bool m_busy = false;
    bool m_closed = false;
    double m_scale = 1.0;
    QPointF m_offset;
    double m_gestureScale = 1.0;
    QPointF m_gestureOffset;
    QPointF m_gestureFocal;
};

} // namespace profile
