/*
 * Shows one participant's video as a scene graph picture. The room's change signal and the source
 * setters lead to reattach, which puts the item's sink on the wanted track; each frame the sink
 * receives becomes m_frame and asks for a repaint. updatePaintNode then hands the frame to a
 * FrameNode and places it with target and source, or draws it through cut under the software
 * renderer. m_frameDirty links the two halves: it is set wherever the texture's contents must
 * change and cleared once they are handed over, so repaints for other reasons upload nothing.
 */
#include "features/calls/CallVideoItem.h"

#include "features/calls/LiveKitRoom.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QVideoFrame>

#include <algorithm>

namespace calls {

namespace {

// The room's frames are RGBA: the image shares the frame's pixels, which live as long as the image does.
QImage imageOf(const QVideoFrame &frame)
{
    // Other formats are converted, which yields an image with pixels of its own.
    if (frame.pixelFormat() != QVideoFrameFormat::Format_RGBA8888)
        return frame.toImage();
    // The copy lives on the heap because its mapping must outlast this call: the image below
    // points straight into the mapped memory.
    auto *mapped = new QVideoFrame(frame);
    // A frame that can't be mapped gives a null image, which the item treats as having no picture.
    if (!mapped->map(QVideoFrame::ReadOnly)) {
        delete mapped;
        return {};
    }
    return QImage(
        mapped->bits(0), mapped->width(), mapped->height(), mapped->bytesPerLine(0), QImage::Format_RGBA8888,
        [](void *held) {
            // Runs when the last QImage sharing these pixels goes, so copies of the image keep the
            // frame mapped.
            auto *f = static_cast<QVideoFrame *>(held);
            f->unmap();
            delete f;
        },
        mapped);
}

// The tile's picture: one texture of its own, rewritten in place by each frame where the scene graph draws
// through OpenGL. A texture made per frame costs, at 30 frames a second a tile, an allocation the driver
// clears and a conversion of every pixel; elsewhere the picture still goes through a new texture per frame.
class FrameNode : public QSGTransformNode
{
public:
    explicit FrameNode(QSGImageNode *image)
        : m_image(image)
    {
        // The image node becomes a child and is deleted along with this node.
        appendChildNode(image);
    }
    ~FrameNode() override
    {
        // The texture wrapper handed to the image node doesn't own the GL texture, so it is
        // deleted here, which takes a current context.
        if (QOpenGLContext *gl = m_texture ? QOpenGLContext::currentContext() : nullptr)
            gl->functions()->glDeleteTextures(1, &m_texture);
    }
    QSGImageNode *image() const { return m_image; }

    void show(QQuickWindow *window, const QImage &frame)
    {
        // writeInPlace still reads m_own as the previous frame left it; the new value is stored
        // only after it returns.
        m_own = writeInPlace(window, frame);
        // The image node is set to own its texture, so the one made for the previous frame is
        // freed as this one replaces it.
        if (!m_own)
            m_image->setTexture(window->createTextureFromImage(frame));
    }

private:
    bool writeInPlace(QQuickWindow *window, const QImage &frame)
    {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        // GL is told no row length, so rows must lie without padding: a frame 1280 pixels wide
        // needs exactly 5120 bytes a line.
        if (!gl || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL
            || frame.format() != QImage::Format_RGBA8888 || frame.bytesPerLine() != frame.width() * 4)
            return false;
        QOpenGLFunctions *f = gl->functions();
        GLint bound = 0;
        GLint alignment = 4;
        // The context is shared with the scene graph's renderer, so the binding and alignment
        // changed below are read first and put back afterwards.
        f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        f->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        const bool allocate = !m_texture || m_size != frame.size();
        // A frame that took the other road left the node another texture: ours is handed in again.
        const bool fresh = allocate || !m_own;
        if (!m_texture)
            f->glGenTextures(1, &m_texture);
        f->glBindTexture(GL_TEXTURE_2D, m_texture);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Storage is made for the first frame and again when the frame size changes, under the
        // same texture name; frames of equal size only overwrite the pixels.
        if (allocate) {
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width(), frame.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                frame.constBits());
            m_size = frame.size();
        } else {
            f->glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, 0, frame.width(), frame.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.constBits());
        }
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        f->glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        if (fresh) {
            // Video is opaque: drawn without blending.
            m_image->setTexture(QNativeInterface::QSGOpenGLTexture::fromNative(m_texture, window, m_size));
        } else {
            // The node keeps the same texture object, so nothing else tells the renderer that its
            // contents are new.
            m_image->markDirty(QSGNode::DirtyMaterial);
        }
        return true;
    }

    QSGImageNode *m_image;
    GLuint m_texture = 0;
    QSize m_size;
    bool m_own = false;
};

} // namespace

CallVideoItem::CallVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    // The frame is kept on the item and not drawn here, so when several arrive before a repaint
    // only the latest is uploaded.
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        const bool had = !m_frame.isNull();
        m_frame = imageOf(frame);
        m_frameDirty = true;
        // Only the step between no picture and a picture is announced, since hasFrame is the
        // property behind this signal.
        if (had != !m_frame.isNull())
            emit frameChanged();
        update();
    });
}

CallVideoItem::~CallVideoItem()
{
    // The track may outlive the item, so it must let go of m_sink before the members are
    // destroyed.
    detach();
}

QObject *CallVideoItem::room() const
{
    return m_room.data();
}

void CallVideoItem::setRoom(QObject *room)
{
    // An object of another type casts to null and so counts as no room.
    auto *typed = qobject_cast<LiveKitRoom *>(room);
    if (typed == m_room)
        return;
    // Without this the former room's changes would go on calling reattach.
    disconnect(m_roomChanged);
    m_room = typed;
    if (typed)
        m_roomChanged = connect(typed, &LiveKitRoom::changed, this, &CallVideoItem::reattach);
    reattach();
    emit sourceChanged();
}

void CallVideoItem::setIdentity(const QString &identity)
{
    if (identity == m_identity)
        return;
    m_identity = identity;
    reattach();
    emit sourceChanged();
}

void CallVideoItem::setScreen(bool screen)
{
    if (screen == m_screen)
        return;
    m_screen = screen;
    reattach();
    emit sourceChanged();
}

void CallVideoItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    reattach();
    emit sourceChanged();
}

void CallVideoItem::setCover(bool cover)
{
    if (cover == m_cover)
        return;
    m_cover = cover;
    update();
    emit lookChanged();
}

void CallVideoItem::setMirror(bool mirror)
{
    if (mirror == m_mirror)
        return;
    m_mirror = mirror;
    update();
    emit lookChanged();
}

void CallVideoItem::setSoftwareRadius(double radius)
{
    if (radius == m_softwareRadius)
        return;
    m_softwareRadius = radius;
    // The radius is drawn into the cut picture, so the current frame has to be cut again.
    m_frameDirty = true;
    update();
    emit lookChanged();
}

void CallVideoItem::detach()
{
    // m_track turns null by itself when the track is destroyed, and then there is nothing to
    // remove the sink from.
    if (m_track)
        m_track->removeSink(&m_sink);
    m_track = nullptr;
}

// Follows the participant's track: a new track (a republished camera) moves the sink over.
void CallVideoItem::reattach()
{
    rtc::Track *want = nullptr;
    // An inactive item, or one without a room or identity, wants no track, so the code below
    // releases the one it has.
    if (m_room && m_active && !m_identity.isEmpty()) {
        for (rtc::Participant *p : m_room->participants()) {
            if (p->identity() == m_identity) {
                want = m_screen ? m_room->screenTrackOf(p) : m_room->cameraTrackOf(p);
                break;
            }
        }
    }
    // The room signals many kinds of change; while the track is the same the sink stays where it
    // is and the picture isn't disturbed.
    if (want == m_track)
        return;
    detach();
    if (want) {
        want->addSink(&m_sink);
        m_track = want;
    } else if (!m_frame.isNull()) {
        // With no track left the last picture is dropped, so hasFrame turns false and the next
        // paint removes the node.
        m_frame = QImage();
        m_frameDirty = true;
        emit frameChanged();
        update();
    }
}

QRectF CallVideoItem::target(QSizeF frame, QSizeF box, bool cover)
{
    if (frame.isEmpty())
        return {};
    // A 1280×720 frame in a 400×400 box fits as 400×225 at y 87.5; covering, it becomes about
    // 711×400 with x near -156, overhanging both sides equally.
    const QSizeF scaled = frame.scaled(box, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {(box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height()};
}

QRectF CallVideoItem::source(QSizeF frame, QSizeF box, bool cover)
{
    if (frame.isEmpty())
        return {};
    if (!cover || box.isEmpty())
        return {QPointF(), frame};
    // The box's shape is fitted into the frame: a 400×400 box on 1280×720 gives 720×720, taken
    // from x 280.
    const QSizeF shown = box.scaled(frame, Qt::KeepAspectRatio);
    return {(frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(), shown.height()};
}

QImage CallVideoItem::cut(const QImage &frame, QSize pixels, bool cover, bool mirror, double radius)
{
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (frame.isNull() || pixels.isEmpty())
        return out;
    const QSizeF box(pixels);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    // The radius is held to half the shorter side, beyond which the corners would overlap.
    const double r = std::min({radius, box.width() / 2, box.height() / 2});
    shape.addRoundedRect(QRectF(QPointF(), box), r, r);
    painter.setClipPath(shape);
    if (mirror) {
        // Shifting by the width and then flipping maps x to width - x, so in a box 400 wide the
        // frame's left edge lands at 400.
        painter.translate(box.width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawImage(
        cover ? QRectF(QPointF(), box) : target(frame.size(), box, false), frame, source(frame.size(), box, cover));
    return out;
}

void CallVideoItem::geometryChange(const QRectF &next, const QRectF &last)
{
    QQuickItem::geometryChange(next, last);
    // A mere move leaves the node's contents as they are; only a new size changes the placement.
    if (next.size() != last.size()) {
        // A picture cut to the item's corners is cut again at its new size.
        if (m_softwareRadius > 0)
            m_frameDirty = true;
        update();
    }
}

QSGNode *CallVideoItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    // The cast holds because this method returns either a FrameNode or null.
    auto *holder = static_cast<FrameNode *>(node);
    if (m_frame.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete holder;
        return nullptr;
    }
    if (!holder) {
        QSGImageNode *image = window()->createImageNode();
        image->setOwnsTexture(true);
        image->setFiltering(QSGTexture::Linear);
        holder = new FrameNode(image);
        // A new node has no texture yet, even if the current frame was already shown by an earlier
        // node. Marking it dirty makes sure one is set before the rectangles below are used.
        m_frameDirty = true;
    }
    QSGImageNode *image = holder->image();
    const QSizeF box = size();
    // Without a graphics API no layer effect cuts the tile's corners: the picture is drawn cut, at the item's
    // size in pixels, from each frame.
    const bool cutHere
        = m_softwareRadius > 0 && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (cutHere) {
        if (m_frameDirty) {
            m_frameDirty = false;
            // Cutting at device pixels keeps the edge sharp: an item 200 wide at a ratio of 1.5 is
            // cut 300 pixels wide.
            const qreal ratio = window()->effectiveDevicePixelRatio();
            holder->show(window(), cut(m_frame, (box * ratio).toSize(), m_cover, m_mirror, m_softwareRadius * ratio));
        }
        // Cropping and mirroring are already in the cut pixels, so the whole texture is drawn and
        // no transform is applied on top.
        image->setSourceRect(QRectF(QPointF(), image->texture()->textureSize()));
        image->setRect(QRectF(QPointF(), box));
        image->setTextureCoordinatesTransform(QSGImageNode::NoTransform);
        return holder;
    }
    if (m_frameDirty) {
        m_frameDirty = false;
        holder->show(window(), m_frame);
    }
    const QSizeF frame = m_frame.size();
    // Worked out on every repaint, so a new size, cover or mirror takes effect without another
    // upload.
    image->setSourceRect(source(frame, box, m_cover));
    image->setRect(m_cover ? QRectF(QPointF(), box) : target(frame, box, false));
    image->setTextureCoordinatesTransform(m_mirror ? QSGImageNode::MirrorHorizontally : QSGImageNode::NoTransform);
    return holder;
}

} // namespace calls
