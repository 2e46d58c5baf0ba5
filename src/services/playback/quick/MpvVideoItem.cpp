#include "services/playback/quick/MpvVideoItem.h"

#include "services/playback/MpvVideoOutput.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickFramebufferObject>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <cmath>

namespace services {

// Asks the item for a new frame; mpv calls this from its own threads.
struct MpvFrameNotice
{
    QMutex mutex;
    QPointer<QQuickItem> item;
    // The software drawing renders on the GUI thread in the item's polish, the OpenGL one on the render thread.
    bool polish = false;
};

namespace {

// The software drawing's largest side: past it mpv's CPU scaling takes longer than a frame lasts.
constexpr int kMaxSoftwareSide = 4096;
// How often the software drawing asks the core for the video's size again (another file in the same core).
constexpr int kVideoSizeAskMs = 1000;

void onUpdate(void *data)
{
    auto *notice = static_cast<MpvFrameNotice *>(data);
    QMutexLocker lock(&notice->mutex);
    if (!notice->item)
        return;
    if (notice->polish)
        QMetaObject::invokeMethod(notice->item.data(), &QQuickItem::polish, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(notice->item.data(), &QQuickItem::update, Qt::QueuedConnection);
}

// Frees a render context, no longer called back, and the notice it called.
void freeContext(mpv_render_context *&context, std::unique_ptr<MpvFrameNotice> &notice)
{
    if (context) {
        mpv_render_context_set_update_callback(context, nullptr, nullptr);
        mpv_render_context_free(context);
        context = nullptr;
    }
    notice.reset();
}

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

void tellOutput(const QPointer<MpvVideoOutput> &output, bool attached)
{
    if (output)
        QMetaObject::invokeMethod(
            output.data(),
            [output, attached] {
                if (output)
                    output->setAttached(attached);
            },
            Qt::QueuedConnection);
}

// The OpenGL drawing: a framebuffer object filling the video item.
class MpvFramebufferItem : public QQuickFramebufferObject
{
public:
    explicit MpvFramebufferItem(MpvVideoItem *video)
        : QQuickFramebufferObject(video)
        , m_video(video)
    { }

    MpvVideoItem *video() const { return m_video; }
    Renderer *createRenderer() const override;

private:
    MpvVideoItem *m_video;
};

class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~MpvRenderer() override { release(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        MpvVideoItem *video = static_cast<MpvFramebufferItem *>(item)->video();
        const std::shared_ptr<MpvCore> core = video->core();
        if (core == m_core)
            return;
        release();
        if (!core)
            return;
        m_output = qobject_cast<MpvVideoOutput *>(video->output());
        m_notice = std::make_unique<MpvFrameNotice>();
        m_notice->item = item;
        mpv_opengl_init_params gl{procAddress, nullptr};
        // No advanced control: the render thread then never has to serve the core while the GUI thread waits.
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&m_context, core->handle(), params) < 0) {
            m_context = nullptr;
            m_notice.reset();
            return;
        }
        m_core = core;
        mpv_render_context_set_update_callback(m_context, onUpdate, m_notice.get());
        tellOutput(m_output, true);
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        if (!m_context)
            return;
        QOpenGLFramebufferObject *target = framebufferObject();
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        // Unflipped, mpv's picture in the framebuffer is what the scene expects of this item's texture: mirroring
        // it as well stood every video on its head.
        int flip = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo}, {MPV_RENDER_PARAM_FLIP_Y, &flip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    // The render context goes before the core it draws.
    void release()
    {
        freeContext(m_context, m_notice);
        if (m_core)
            tellOutput(m_output, false);
        m_core.reset();
    }

    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    std::unique_ptr<MpvFrameNotice> m_notice;
    QPointer<MpvVideoOutput> m_output;
};

QQuickFramebufferObject::Renderer *MpvFramebufferItem::createRenderer() const
{
    return new MpvRenderer;
}

bool drawsThroughOpenGL(QQuickWindow *window)
{
    // Any other scene graph (software, or one without a known API yet) gets the image, which every backend draws.
    const QSGRendererInterface *rif = window ? window->rendererInterface() : nullptr;
    return rif && rif->graphicsApi() == QSGRendererInterface::OpenGL;
}

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    follow(); // a parent given here was set before this class's itemChange could see the window
}

MpvVideoItem::~MpvVideoItem()
{
    releaseSoftware();
}

QObject *MpvVideoItem::output() const
{
    return m_output.data();
}

void MpvVideoItem::setOutput(QObject *output)
{
    auto *video = qobject_cast<MpvVideoOutput *>(output);
    if (video == m_output)
        return;
    m_output = video;
    emit outputChanged();
    follow();
}

void MpvVideoItem::setSoftwareRadius(qreal radius)
{
    radius = std::max<qreal>(0, radius);
    if (qFuzzyCompare(radius + 1, m_softwareRadius + 1))
        return;
    m_softwareRadius = radius;
    emit softwareRadiusChanged();
    polish();
}

std::shared_ptr<MpvCore> MpvVideoItem::core() const
{
    return m_output ? m_output->core() : nullptr;
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        follow();
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_framebuffer) {
        m_framebuffer->setSize(newGeometry.size());
        return;
    }
    follow();
    polish(); // the frame again at the new size, also while paused
}

void MpvVideoItem::follow()
{
    QQuickWindow *shown = window();
    if (drawsThroughOpenGL(shown)) {
        releaseSoftware();
        if (!m_framebuffer) {
            m_framebuffer = new MpvFramebufferItem(this);
            m_framebuffer->setSize(size());
        }
        m_framebuffer->update(); // its renderer takes the output up on the render thread
        return;
    }
    if (m_framebuffer && shown) {
        // Moved to a window of another kind: its renderer frees its context with its node.
        delete m_framebuffer;
        m_framebuffer = nullptr;
    }
    if (m_framebuffer) {
        m_framebuffer->update();
        return;
    }
    // Like the framebuffer, nothing to draw into without a window or a size: the output stays free meanwhile.
    const std::shared_ptr<MpvCore> wanted
        = shown && m_output && width() >= 1 && height() >= 1 ? m_output->core() : nullptr;
    if (wanted == m_core && m_output == m_attachedOutput)
        return;
    releaseSoftware();
    if (wanted)
        attachSoftware(wanted);
    update();
}

void MpvVideoItem::attachSoftware(const std::shared_ptr<MpvCore> &core)
{
    m_notice = std::make_unique<MpvFrameNotice>();
    m_notice->item = this;
    m_notice->polish = true;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_context, core->handle(), params) < 0) {
        m_context = nullptr;
        m_notice.reset();
        return;
    }
    m_core = core;
    m_attachedOutput = m_output;
    mpv_render_context_set_update_callback(m_context, onUpdate, m_notice.get());
    tellOutput(true);
}

// The render context goes before the core it draws.
void MpvVideoItem::releaseSoftware()
{
    freeContext(m_context, m_notice);
    if (m_core)
        tellOutput(false);
    m_core.reset();
    m_attachedOutput.clear();
    // A video let go shows no stale picture.
    m_frame = QImage();
    m_frameChanged = true;
    m_videoSize = QSize();
    m_askingSize = false;
}

void MpvVideoItem::tellOutput(bool attached)
{
    services::tellOutput(m_attachedOutput, attached);
}

void MpvVideoItem::askVideoSize()
{
    if (m_askingSize || !m_core)
        return;
    if (!m_videoSize.isEmpty() && m_sizeAsked.isValid() && m_sizeAsked.elapsed() < kVideoSizeAskMs)
        return;
    m_askingSize = true;
    m_sizeAsked.start();
    // Asked, not read: a synchronous read waits for the core's playback thread.
    QPointer self(this);
    const std::weak_ptr<MpvCore> weak = m_core;
    const auto int64Of = [](const mpv_event &reply) -> qint64 {
        const auto *property = static_cast<const mpv_event_property *>(reply.data);
        return reply.error >= 0 && property && property->format == MPV_FORMAT_INT64
            ? *static_cast<const int64_t *>(property->data)
            : 0;
    };
    m_core->get("dwidth", MPV_FORMAT_INT64, [self, weak, int64Of](const mpv_event &width) {
        const std::shared_ptr<MpvCore> core = weak.lock();
        if (!self || !core || core != self->m_core)
            return;
        const qint64 w = int64Of(width);
        core->get("dheight", MPV_FORMAT_INT64, [self, weak, int64Of, w](const mpv_event &height) {
            const std::shared_ptr<MpvCore> core = weak.lock();
            if (!self || !core || core != self->m_core)
                return;
            self->m_askingSize = false;
            const qint64 h = int64Of(height);
            const QSize size = w > 0 && h > 0
                ? QSize(int(std::min<qint64>(w, kMaxSoftwareSide)), int(std::min<qint64>(h, kMaxSoftwareSide)))
                : QSize();
            if (size != self->m_videoSize) {
                self->m_videoSize = size;
                self->polish();
            }
        });
    });
}

QSize MpvVideoItem::targetSize() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal w = width() * ratio;
    const qreal h = height() * ratio;
    if (!(w >= 1 && h >= 1))
        return {};
    // mpv fits the video into the target keeping its aspect: a target of the item's shape, shrunk until the video
    // fills it at its own size, draws the same picture for the scene to scale up.
    qreal shrink = 1;
    if (!m_videoSize.isEmpty())
        shrink = std::min(w / m_videoSize.width(), h / m_videoSize.height());
    shrink = std::max({shrink, 1.0, w / kMaxSoftwareSide, h / kMaxSoftwareSide});
    return QSize(std::max(1, qRound(w / shrink)), std::max(1, qRound(h / shrink)));
}

void MpvVideoItem::updatePolish()
{
    if (!m_context)
        return;
    askVideoSize();
    const QSize target = targetSize();
    if (target.isEmpty())
        return;
    // Cut corners need an alpha channel: premultiplied, the same word as Format_RGB32 where a pixel is opaque.
    const QImage::Format kind = m_softwareRadius > 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (m_frame.size() != target || m_frame.format() != kind)
        m_frame = QImage(target, kind);
    if (m_frame.isNull())
        return; // no memory for it
    // Both formats are a native-endian 0xAARRGGBB word.
    char *format = const_cast<char *>(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgr0" : "0rgb");
    int size[2] = {target.width(), target.height()};
    size_t stride = size_t(m_frame.bytesPerLine());
    // On the GUI thread: the frame is drawn now instead of waiting for its time (the player times the updates).
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size}, {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(m_context, params) < 0)
        return;
    // mpv leaves the fourth byte undefined; Qt reads it as alpha where the picture meets a translucent surface.
    for (int y = 0; y < target.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(m_frame.scanLine(y));
        for (int x = 0; x < target.width(); ++x)
            line[x] |= 0xff000000u;
    }
    if (m_softwareRadius > 0)
        cutCorners(m_softwareRadius * target.width() / width());
    m_frameChanged = true;
    update();
}

void MpvVideoItem::cutCorners(qreal radius)
{
    const int w = m_frame.width();
    const int h = m_frame.height();
    radius = std::min({radius, w / 2.0, h / 2.0});
    const int span = int(std::ceil(radius));
    for (int y = 0; y < h; ++y) {
        const qreal dy = std::max<qreal>({0, radius - (y + 0.5), (y + 0.5) - (h - radius)});
        if (dy <= 0)
            continue; // a row between the corners
        auto *line = reinterpret_cast<quint32 *>(m_frame.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (x == span && w - span > span)
                x = w - span; // the row's middle keeps its pixels
            const qreal dx = std::max<qreal>({0, radius - (x + 0.5), (x + 0.5) - (w - radius)});
            if (dx <= 0)
                continue;
            // Coverage of the pixel by the corner's circle, over one pixel's width of its edge.
            const qreal cover = std::clamp(radius - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
            if (cover >= 1)
                continue;
            const auto scale = [cover](quint32 channel) { return quint32(qRound(channel * cover)); };
            const quint32 p = line[x];
            line[x]
                = scale(p >> 24) << 24 | scale((p >> 16) & 0xff) << 16 | scale((p >> 8) & 0xff) << 8 | scale(p & 0xff);
        }
    }
}

QSGNode *MpvVideoItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *shown = window();
    if (m_framebuffer || m_frame.isNull() || !shown || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = shown->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_frameChanged = true;
    }
    if (m_frameChanged) {
        QSGTexture *texture = shown->createTextureFromImage(m_frame);
        if (!texture) {
            delete node;
            return nullptr;
        }
        node->setTexture(texture);
        node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        m_frameChanged = false;
    }
    node->setRect(boundingRect());
    return node;
}

void MpvVideoItem::releaseResources()
{
    // The scene graph takes the node (and its texture) down with the window's; the next one gets a fresh texture.
    m_frameChanged = true;
    QQuickItem::releaseResources();
}

} // namespace services
