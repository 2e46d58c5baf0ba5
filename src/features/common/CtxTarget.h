#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQmlIntegration>

namespace state {
class AppState;
}

namespace common {

// The mark of a message or chat area for the window's context menu. Put it last inside the area, filling it:
//
//   import Zelmor.Features.Common
//   CtxTarget { anchors.fill: parent; kind: "msg"; msgIndex: index; mine: message.out }   // a bubble or tile
//   CtxTarget { anchors.fill: parent; kind: "chat"; chatId: model.chatId }                // a chat row
//
// `msgIndex` is the message's index in the open chat's loaded messages. A right-button press on the mark opens
// the menu through the application state (openMessageCtx / openChatCtx) at the press position in the window,
// and `opened` is emitted. While a menu is open the window's layer finds the innermost mark under a right
// click and moves the menu there. Other code can call `openAt(sceneX, sceneY)` for its own gestures (a long
// press, a menu button); `enabled: false` turns the mark off (selection mode). The mark takes right presses
// only: left presses, hover and the wheel reach the items under it, so text selection, taps and flicks of the
// area keep working. Views import Zelmor.Features.Common for it.
class CtxTarget : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY targetChanged)
    Q_PROPERTY(int msgIndex READ msgIndex WRITE setMsgIndex NOTIFY targetChanged)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY targetChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY targetChanged)
public:
    explicit CtxTarget(QQuickItem *parent = nullptr);

    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);
    int msgIndex() const { return m_msgIndex; }
    void setMsgIndex(int index);
    bool mine() const { return m_mine; }
    void setMine(bool mine);
    const QString &chatId() const { return m_chatId; }
    void setChatId(const QString &chatId);

    // Opens this target's menu at a point of the window.
    Q_INVOKABLE void openAt(double sceneX, double sceneY);
    void openIn(state::AppState *app, QPointF scenePos) const;

    // The innermost visible mark under a window point, searched from `root` in paint order (topmost first),
    // leaving out `skip` and everything in it; clipped items hide what lies outside them.
    static CtxTarget *innermostAt(QQuickItem *root, QPointF scenePos, const QQuickItem *skip = nullptr);

signals:
    void targetChanged();
    void opened();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    state::AppState *app() const;

    QString m_kind = QStringLiteral("chat");
    int m_msgIndex = -1;
    bool m_mine = false;
    QString m_chatId;
};

} // namespace common
