#pragma once

#include <QQuickItem>
#include <QtQmlIntegration>

namespace conversation {

// Stacks a bubble and what hangs under it: as wide as the first child, widened only as far as a lower child's
// minimum width (its `minimumWidth` property, else 0) needs, never wider than `maxWidth`. Lower children are at
// most that wide (a child with `fillWidth` set takes all of it) and flush with the right edge when `alignEnd`.
class FollowWidthColumn : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool alignEnd READ alignEnd WRITE setAlignEnd NOTIFY alignEndChanged)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)
public:
    explicit FollowWidthColumn(QQuickItem *parent = nullptr);
    ~FollowWidthColumn() override;

    bool alignEnd() const { return m_alignEnd; }
    void setAlignEnd(bool on);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);

    // Lays the children out now; also runs before each frame after a change.
    Q_INVOKABLE void layout();

signals:
    void alignEndChanged();
    void maxWidthChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    void watch(QQuickItem *child);

    bool m_alignEnd = false;
    double m_maxWidth = 1e9;
    bool m_laying = false;
    // A change came while hidden: lay out when shown.
    bool m_stale = false;
};

} // namespace conversation
