#include "features/conversation/FollowWidthColumn.h"

#include <algorithm>

namespace conversation {

FollowWidthColumn::FollowWidthColumn(QQuickItem *parent)
    : QQuickItem(parent)
{ }

FollowWidthColumn::~FollowWidthColumn()
{
    // The base destructor unparents the children, and a hidden column's children then change visibility:
    // that must not reach a column that is half gone.
    for (QQuickItem *child : childItems())
        disconnect(child, nullptr, this, nullptr);
}

void FollowWidthColumn::setAlignEnd(bool on)
{
    if (on == m_alignEnd)
        return;
    m_alignEnd = on;
    emit alignEndChanged();
    layout();
}

void FollowWidthColumn::setMaxWidth(double width)
{
    if (qFuzzyCompare(width, m_maxWidth))
        return;
    m_maxWidth = width;
    emit maxWidthChanged();
    layout();
}

void FollowWidthColumn::watch(QQuickItem *child)
{
    // At once rather than before the next frame: a list sizes a new row by its height when it makes it.
    connect(child, &QQuickItem::implicitWidthChanged, this, &FollowWidthColumn::layout);
    connect(child, &QQuickItem::implicitHeightChanged, this, &FollowWidthColumn::layout);
    connect(child, &QQuickItem::visibleChanged, this, &FollowWidthColumn::layout);
}

void FollowWidthColumn::componentComplete()
{
    QQuickItem::componentComplete();
    layout();
}

void FollowWidthColumn::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    } else if (change == ItemVisibleHasChanged && data.boolValue && m_stale) {
        layout();
    }
    QQuickItem::itemChange(change, data);
}

void FollowWidthColumn::updatePolish()
{
    layout();
}

void FollowWidthColumn::layout()
{
    if (m_laying)
        return;
    // Hidden with what holds it (a layout kept off screen), every child reads as hidden: laying them out then
    // would fold the bubble to nothing, and its list would lay every row out again, once on the way out and
    // once on the way back. The column keeps its size and lays out once it shows again.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    m_laying = true;
    QList<QQuickItem *> kids;
    for (QQuickItem *child : childItems())
        if (child->isVisible())
            kids.append(child);
    const double cap = std::max(0.0, m_maxWidth);
    if (kids.isEmpty()) {
        setImplicitSize(0, 0);
        m_laying = false;
        return;
    }
    QQuickItem *first = kids.first();
    const double firstW = std::min(first->implicitWidth(), cap);
    double w = firstW;
    for (qsizetype i = 1; i < kids.size(); ++i)
        w = std::max(w, kids[i]->property("minimumWidth").toDouble());
    w = std::min(w, cap);
    double y = 0;
    for (qsizetype i = 0; i < kids.size(); ++i) {
        QQuickItem *child = kids[i];
        double cw = firstW;
        if (i > 0)
            cw = child->property("fillWidth").toBool() ? w : std::min(child->implicitWidth(), w);
        child->setWidth(cw);
        child->setHeight(child->implicitHeight());
        child->setPosition(QPointF(m_alignEnd ? w - cw : 0, y));
        y += child->height();
    }
    setImplicitSize(w, y);
    m_laying = false;
}

} // namespace conversation
