#pragma once

#include <QQuickPaintedItem>

namespace widgets {

// A painted item that paints once it shows. Qt Quick paints items under a hidden ancestor as well, each into a
// picture and a texture of its size: a page kept mounted and hidden, or a panel made ahead, held them all. The
// first paint waits until the item is visible; once painted, it keeps its node while hidden, as before.
class ShownPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit ShownPaintedItem(QQuickItem *parent = nullptr);

    // Whether the item has been painted at least once (it has a node).
    bool painted() const { return m_painted; }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    bool m_painted = false;
    bool m_waiting = false;
};

} // namespace widgets
