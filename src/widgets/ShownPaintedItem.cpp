/*
 * Holds back an item's first paint: while hidden it makes no node, and once shown it asks for an
 * update.
 */
#include "widgets/ShownPaintedItem.h"

namespace widgets {

ShownPaintedItem::ShownPaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{ }

QSGNode *ShownPaintedItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    if (!old && !isVisible()) {
        m_waiting = true; // painted when it shows
        return nullptr;
    }
    // A hidden item that already has a node comes here too and keeps it.
    QSGNode *node = QQuickPaintedItem::updatePaintNode(old, data);
    m_painted = node != nullptr;
    return node;
}

void ShownPaintedItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged && data.boolValue && m_waiting) {
        m_waiting = false;
        update();
    }
}

} // namespace widgets
