#include "features/chat/ContextMenuLayer.h"

#include "features/chat/CtxTarget.h"
#include "state/OverlayState.h"

#include <QQuickWindow>

#include <algorithm>

namespace chat {

CtxPlacement placeCtxMenu(double windowW, double windowH, double menuW, double menuH, double x, double y)
{
    CtxPlacement p;
    p.maxWidth = std::max(0.0, windowW - 16);
    p.maxHeight = std::max(0.0, windowH - 48);
    const double w = std::min(menuW, p.maxWidth);
    const double h = std::min(menuH, p.maxHeight);
    p.left = x + w > windowW - 8 ? x - w : x;
    p.left = std::clamp(p.left, 8.0, std::max(8.0, windowW - w - 8));
    p.top = y + h > windowH - 8 ? y - h : y;
    p.top = std::clamp(p.top, 40.0, std::max(40.0, windowH - h - 8));
    p.anchorX = std::clamp(x - p.left, 0.0, w);
    p.anchorY = std::clamp(y - p.top, 0.0, h);
    return p;
}

ContextMenuLayer::ContextMenuLayer(QObject *parent)
    : QObject(parent)
{ }

void ContextMenuLayer::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_link);
    m_app = app;
    if (app)
        m_link = connect(app->overlays(), &state::OverlayState::ctxChanged, this, &ContextMenuLayer::follow);
    emit appChanged();
    follow();
}

void ContextMenuLayer::follow()
{
    const auto now = m_app ? m_app->overlays()->ctxMenu() : std::nullopt;
    if (now == m_now)
        return; // the same target at the same place changes nothing
    m_now = now;
    if (now)
        m_last = now;
    ++m_generation;
    emit menuChanged();
}

bool ContextMenuLayer::open() const
{
    return m_now.has_value();
}
QString ContextMenuLayer::kind() const
{
    return m_last ? m_last->kind : QString();
}
double ContextMenuLayer::x() const
{
    return m_last ? m_last->x : 0;
}
double ContextMenuLayer::y() const
{
    return m_last ? m_last->y : 0;
}
QString ContextMenuLayer::chatId() const
{
    return m_last ? m_last->chatId.value_or(QString()) : QString();
}
int ContextMenuLayer::msgIndex() const
{
    return m_last ? m_last->index : -1;
}
bool ContextMenuLayer::mine() const
{
    return m_last && m_last->mine;
}

QVariantMap ContextMenuLayer::place(double windowW, double windowH, double menuW, double menuH) const
{
    const CtxPlacement p = placeCtxMenu(windowW, windowH, menuW, menuH, x(), y());
    return {{QStringLiteral("left"), p.left}, {QStringLiteral("top"), p.top}, {QStringLiteral("maxWidth"), p.maxWidth},
        {QStringLiteral("maxHeight"), p.maxHeight}, {QStringLiteral("anchorX"), p.anchorX},
        {QStringLiteral("anchorY"), p.anchorY}};
}

void ContextMenuLayer::close()
{
    if (m_app)
        m_app->overlays()->closeCtx();
}

void ContextMenuLayer::retarget(QQuickItem *layer, double sceneX, double sceneY)
{
    if (!m_app)
        return;
    QQuickItem *root = layer && layer->window() ? layer->window()->contentItem() : nullptr;
    const CtxTarget *target = CtxTarget::innermostAt(root, QPointF(sceneX, sceneY), layer);
    if (target)
        target->openIn(m_app, QPointF(sceneX, sceneY));
    else
        m_app->overlays()->closeCtx();
}

void ContextMenuLayer::reopenChat(const QString &chatId, double x, double y)
{
    if (!m_app)
        return;
    if (chatId.isEmpty())
        m_app->overlays()->closeCtx();
    else
        m_app->overlays()->openChatCtx(chatId, x, y);
}

} // namespace chat
