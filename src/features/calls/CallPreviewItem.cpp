/*
 * Paints the lobby's preview track into a Qt Quick item. When the lobby announces another preview,
 * reattach moves the single video sink from the old track to the new one, and frames the sink
 * delivers are kept as an image that paint draws later.
 */
#include "features/calls/CallPreviewItem.h"

#include "features/calls/CallLobbyModel.h"

#include <QPainter>
#include <QVideoFrame>

namespace calls {

CallPreviewItem::CallPreviewItem(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_frame = frame.toImage();
        emit frameChanged();
        update();
    });
}

CallPreviewItem::~CallPreviewItem()
{
    if (auto *track = qobject_cast<rtc::Track *>(m_track.data()))
        track->removeSink(&m_sink);
}

QObject *CallPreviewItem::lobby() const
{
    return m_lobby.data();
}

void CallPreviewItem::setLobby(QObject *lobby)
{
    auto *model = qobject_cast<CallLobbyModel *>(lobby);
    if (model == m_lobby)
        return;
    if (m_lobby)
        disconnect(m_lobby, nullptr, this, nullptr);
    m_lobby = model;
    if (m_lobby)
        connect(m_lobby, &CallLobbyModel::previewChanged, this, &CallPreviewItem::reattach);
    reattach();
    emit lobbyChanged();
}

void CallPreviewItem::reattach()
{
    rtc::Track *now = m_lobby ? m_lobby->preview() : nullptr;
    if (now == m_track)
        return;
    if (auto *old = qobject_cast<rtc::Track *>(m_track.data()))
        old->removeSink(&m_sink);
    m_track = now;
    if (now)
        now->addSink(&m_sink);
    // The old track's last picture is dropped at once, so it can't stay on screen until the new
    // track delivers a frame.
    if (!m_frame.isNull()) {
        m_frame = QImage();
        emit frameChanged();
    }
    update();
}

void CallPreviewItem::paint(QPainter *painter)
{
    if (m_frame.isNull())
        return;
    const QSizeF box = size();
    // A 640x480 frame in a 200x200 box grows to about 267x200, so the target starts near x = -33
    // and the sides are cut off evenly.
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        (box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // A local camera is seen as in a mirror.
    painter->translate(box.width(), 0);
    painter->scale(-1, 1);
    painter->drawImage(target, m_frame);
}

} // namespace calls
