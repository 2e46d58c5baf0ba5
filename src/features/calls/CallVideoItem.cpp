#include "features/calls/CallVideoItem.h"

#include "features/calls/CallViewModel.h"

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
    if (m_view)
        m_view->detachVideo(&m_sink);
}

QObject *CallVideoItem::view() const
{
    return m_view.data();
}

void CallVideoItem::setView(QObject *view)
{
    auto *model = qobject_cast<CallViewModel *>(view);
    if (model == m_view)
        return;
    if (m_view)
        m_view->detachVideo(&m_sink);
    m_view = model;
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

void CallVideoItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    reattach();
    emit sourceChanged();
}

void CallVideoItem::reattach()
{
    if (!m_view)
        return;
    if (m_active && !m_identity.isEmpty()) {
        m_view->attachVideo(m_identity, &m_sink);
    } else {
        m_view->detachVideo(&m_sink);
        m_frame = QImage();
        update();
    }
}

void CallVideoItem::paint(QPainter *painter)
{
    if (m_frame.isNull())
        return;
    const QSizeF box = size();
    QSizeF scaled = QSizeF(m_frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        (box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_frame);
}

} // namespace calls
