/*
 * Loads an animation and plays it by timer. Each tick goes through advance, which moves m_frame
 * and requests a repaint; paint then renders that frame at device resolution. updateRunning alone
 * starts and stops the timer, and is called again when the source, the item's visibility, its
 * window or that window's visibility changes.
 */
#include "LottieItem.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QQuickWindow>

#include <rlottie.h>

Q_LOGGING_CATEGORY(lcLottie, "app.auth.lottie")

namespace auth {

LottieItem::LottieItem(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &LottieItem::advance);
    m_timer.setTimerType(Qt::PreciseTimer);
}

// Defined here because the unique_ptr needs the complete rlottie::Animation to delete it, and the
// header only declares that class.
LottieItem::~LottieItem() = default;

void LottieItem::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Dropped before loading, so a source that fails to load shows nothing instead of the previous
    // animation.
    m_animation.reset();
    m_frame = 0;
    QFile file(QStringLiteral(":/assets/") + source);
    if (!source.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // rlottie caches by key; the resource path is a stable one.
        m_animation = rlottie::Animation::loadFromData(file.readAll().toStdString(), source.toStdString(), "", false);
    }
    if (!source.isEmpty() && !m_animation)
        qCWarning(lcLottie) << "animation not readable:" << source;
    // At 30 frames a second the interval is 33 ms; at 120 it would be 8, which is raised to 16.
    if (m_animation && m_animation->frameRate() > 0)
        m_timer.setInterval(qMax(16, int(1000.0 / m_animation->frameRate())));
    emit sourceChanged();
    emit frameChanged();
    updateRunning();
    update();
}

int LottieItem::frameCount() const
{
    return m_animation ? int(m_animation->totalFrame()) : 0;
}

QImage LottieItem::renderFrame(int frame, QSize size) const
{
    if (!m_animation || size.isEmpty())
        return {};
    // rlottie writes premultiplied BGRA words, which is QImage's ARGB32 premultiplied in memory.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is cleared before rendering.
    image.fill(Qt::transparent);
    // The surface points straight into the image's buffer, with the row stride taken from the
    // image; renderSync has finished writing when it returns.
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(size.width()), size_t(size.height()),
        size_t(image.bytesPerLine()));
    m_animation->renderSync(size_t(frame), surface);
    return image;
}

void LottieItem::paint(QPainter *painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A 100 by 100 item at ratio 1.5 renders 150 by 150 pixels; setting the ratio on the image
    // below makes it cover 100 by 100 again.
    const QSize pixels = (QSizeF(width(), height()) * dpr).toSize();
    QImage image = renderFrame(m_frame, pixels);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QPointF(0, 0), image);
}

void LottieItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    ShownPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        // Without this, the window the item has left would go on calling updateRunning.
        disconnect(m_windowLink);
        if (data.window)
            m_windowLink = connect(data.window, &QWindow::visibilityChanged, this, &LottieItem::updateRunning);
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateRunning();
}

void LottieItem::advance()
{
    const int count = frameCount();
    if (count <= 0)
        return;
    m_frame = (m_frame + 1) % count;
    emit frameChanged();
    update();
}

void LottieItem::updateRunning()
{
    const QQuickWindow *w = window();
    const bool run = m_animation && frameCount() > 1 && isVisible() && w && w->visibility() != QWindow::Hidden
        && w->visibility() != QWindow::Minimized;
    // Starting an active timer would restart its interval and delay the next frame.
    if (run && !m_timer.isActive())
        m_timer.start();
    else if (!run)
        m_timer.stop();
}

} // namespace auth
