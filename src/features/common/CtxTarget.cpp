/*
 * Opens a message or chat menu for a marked area and finds the mark under a scene point. A right
 * press goes through openAt() to openIn(), which chooses the overlay call by kind. innermostAt()
 * walks the item tree and returns the mark without opening anything, so the caller decides what to
 * do with it.
 */
#include "features/common/CtxTarget.h"

#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/stores/OverlayState.h"

#include <QMouseEvent>
#include <QQmlEngine>

#include <algorithm>

namespace common {

CtxTarget::CtxTarget(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::RightButton);
}

void CtxTarget::setKind(const QString &kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit targetChanged();
}

void CtxTarget::setMsgIndex(int index)
{
    if (index == m_msgIndex)
        return;
    m_msgIndex = index;
    emit targetChanged();
}

void CtxTarget::setMine(bool mine)
{
    if (mine == m_mine)
        return;
    m_mine = mine;
    emit targetChanged();
}

void CtxTarget::setChatId(const QString &chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    emit targetChanged();
}

state::AppState *CtxTarget::app() const
{
    // An item with no QML engine gets no state, and openIn() then does nothing.
    auto *engine = qmlEngine(this);
    return engine ? common::AppEnv::of(engine)->appState() : nullptr;
}

void CtxTarget::openIn(state::AppState *app, QPointF scenePos) const
{
    if (!app)
        return;
    // Any kind other than "msg" is handled as a chat, and "chat" is also the default.
    if (m_kind == QLatin1String("msg"))
        app->overlays()->openMessageCtx(m_msgIndex, scenePos.x(), scenePos.y(), m_mine);
    else
        app->overlays()->openChatCtx(m_chatId, scenePos.x(), scenePos.y());
}

void CtxTarget::openAt(double sceneX, double sceneY)
{
    openIn(app(), QPointF(sceneX, sceneY));
    emit opened();
}

void CtxTarget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    event->accept();
    openAt(event->scenePosition().x(), event->scenePosition().y());
}

namespace {

CtxTarget *search(QQuickItem *item, QPointF scenePos, const QQuickItem *skip)
{
    if (!item || item == skip || !item->isVisible())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePos);
    const bool inside = item->contains(local);
    // An item that doesn't clip is searched even when the point is outside it, since its children
    // may reach past its bounds.
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    // Later siblings and higher z paint on top; the topmost is searched first.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    // Siblings A, B, C with z 0, 1, 0 are sorted to A, C, B, so B is tried first, then C, then A.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (CtxTarget *found = search(*it, scenePos, skip))
            return found;
    // The item itself comes after its children, so a deeper mark wins. A disabled mark gives null,
    // and the caller's loop goes on to the siblings below it.
    auto *target = qobject_cast<CtxTarget *>(item);
    return target && inside && target->isEnabled() ? target : nullptr;
}

} // namespace

CtxTarget *CtxTarget::innermostAt(QQuickItem *root, QPointF scenePos, const QQuickItem *skip)
{
    return search(root, scenePos, skip);
}

} // namespace common
