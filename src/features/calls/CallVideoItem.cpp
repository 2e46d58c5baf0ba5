#include "features/calls/CallVideoItem.h"

#include "features/calls/LiveKitRoom.h"

#include <QPainter>
#include <QVideoFrame>

namespace calls {

CallVideoItem::CallVideoItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_frame = frame.toImage();
        emit frameChanged();
        update();
    });
}

CallVideoItem::~CallVideoItem()
{
    detach();
}

QObject *CallVideoItem::room() const
{
    return m_room.data();
}

void CallVideoItem::setRoom(QObject *room)
{
    auto *typed = qobject_cast<LiveKitRoom *>(room);
    if (typed == m_room)
        return;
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

void CallVideoItem::detach()
{
    if (m_track)
        m_track->removeSink(&m_sink);
    m_track = nullptr;
}

// Follows the participant's track: a new track (a republished camera) moves the sink over.
void CallVideoItem::reattach()
{
    rtc::Track *want = nullptr;
    if (m_room && m_active && !m_identity.isEmpty()) {
        for (rtc::Participant *p : m_room->participants()) {
            if (p->identity() == m_identity) {
                want = m_screen ? m_room->screenTrackOf(p) : m_room->cameraTrackOf(p);
                break;
            }
        }
    }
    if (want == m_track)
        return;
    detach();
    if (want) {
        want->addSink(&m_sink);
        m_track = want;
    } else if (!m_frame.isNull()) {
        m_frame = QImage();
        emit frameChanged();
        update();
    }
}

QRectF CallVideoItem::target(QSizeF frame, QSizeF box, bool cover)
{
    if (frame.isEmpty())
        return {};
    const QSizeF scaled = frame.scaled(box, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {(box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height()};
}

void CallVideoItem::paint(QPainter *painter)
{
    if (m_frame.isNull())
        return;
    const QSizeF box = size();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(), box));
    if (m_mirror) {
        painter->translate(box.width(), 0);
        painter->scale(-1, 1);
    }
    painter->drawImage(target(m_frame.size(), box, m_cover), m_frame);
}

} // namespace calls
