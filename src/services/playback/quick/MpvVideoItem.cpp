#include "services/playback/quick/MpvVideoItem.h"

#include "services/playback/MpvVideoOutput.h"

#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mpv/render_gl.h>

namespace services {

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Asks the item for a new frame; mpv calls this from its own threads.
struct FrameNotice
{
    QMutex mutex;
    QPointer<QQuickItem> item;
};

void onUpdate(void *data)
{
    auto *notice = static_cast<FrameNotice *>(data);
    QMutexLocker lock(&notice->mutex);
    if (notice->item)
        QMetaObject::invokeMethod(notice->item.data(), &QQuickItem::update, Qt::QueuedConnection);
}

class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~MpvRenderer() override { release(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *video = static_cast<MpvVideoItem *>(item);
        const std::shared_ptr<MpvCore> core = video->core();
        if (core == m_core)
            return;
        release();
        if (!core)
            return;
        m_output = qobject_cast<MpvVideoOutput *>(video->output());
        m_notice = std::make_unique<FrameNotice>();
        m_notice->item = video;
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
        tellOutput(true);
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
        if (m_context) {
            mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        m_notice.reset();
        if (m_core)
            tellOutput(false);
        m_core.reset();
    }

    void tellOutput(bool attached)
    {
        if (m_output)
            QMetaObject::invokeMethod(
                m_output.data(),
                [output = m_output, attached] {
                    if (output)
                        output->setAttached(attached);
                },
                Qt::QueuedConnection);
    }

    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    std::unique_ptr<FrameNotice> m_notice;
    QPointer<MpvVideoOutput> m_output;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{ }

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
    update();
}

std::shared_ptr<MpvCore> MpvVideoItem::core() const
{
    return m_output ? m_output->core() : nullptr;
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer;
}

} // namespace services
