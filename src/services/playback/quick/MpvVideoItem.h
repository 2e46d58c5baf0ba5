#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSize>

#include <memory>

struct mpv_render_context;

namespace services {

class MpvCore;
class MpvVideoOutput;
struct MpvFrameNotice;

// Draws the frames of a media player's video output in Qt Quick through the libmpv render API, chosen by the
// window it is shown in: under the OpenGL scene graph into a framebuffer object (a child item of its own),
// under the software scene graph into an image drawn on the GUI thread (no GPU: mpv scales and converts on the
// CPU, so the image is no larger than the video's own size).
class MpvVideoItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *output READ output WRITE setOutput NOTIFY outputChanged)
    // The picture's corners cut to this radius, anti-aliased, in the software drawing: that scene graph draws no
    // shader effects, so a layer cannot clip it there (under OpenGL one does, and this is left alone).
    Q_PROPERTY(qreal softwareRadius READ softwareRadius WRITE setSoftwareRadius NOTIFY softwareRadiusChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    QObject *output() const;
    void setOutput(QObject *output);
    qreal softwareRadius() const { return m_softwareRadius; }
    void setSoftwareRadius(qreal radius);
    // The core now shown, read by the OpenGL renderer on the render thread while the GUI thread waits.
    std::shared_ptr<MpvCore> core() const;

signals:
    void outputChanged();
    void softwareRadiusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void releaseResources() override;

private:
    // Follows the window and the output: the framebuffer child under OpenGL, the software context elsewhere.
    void follow();
    void attachSoftware(const std::shared_ptr<MpvCore> &core);
    void releaseSoftware();
    void askVideoSize();
    QSize targetSize() const;
    void tellOutput(bool attached);
    void cutCorners(qreal radius);

    QPointer<MpvVideoOutput> m_output;
    qreal m_softwareRadius = 0;
    QQuickItem *m_framebuffer = nullptr; // the OpenGL drawing, while the window draws through OpenGL

    // The software drawing (GUI thread only).
    std::shared_ptr<MpvCore> m_core;
    QPointer<MpvVideoOutput> m_attachedOutput;
    mpv_render_context *m_context = nullptr;
    std::unique_ptr<MpvFrameNotice> m_notice;
    QImage m_frame;
    bool m_frameChanged = false;
    QSize m_videoSize; // mpv's display size of the video, once known
    bool m_askingSize = false;
    QElapsedTimer m_sizeAsked;
};

} // namespace services
