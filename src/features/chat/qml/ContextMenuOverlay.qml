import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// The window's context-menu layer: a barrier that closes the menu on any click outside it (a right click on
// another chat moves the menu there), and the menu growing out of the pointer.
Item {
    id: layer
    objectName: "contextMenuLayer"
    anchors.fill: parent
    z: 1000
    visible: ctx.open || reveal.running

    ContextMenuLayer {
        id: ctx
        app: ViewEnv.appState
        onGenerationChanged: {
            if (open) {
                reveal.stop()
                menu.grow = 0.25
                menu.opacity = 0
                reveal.start()
            }
        }
    }
    // Finds the innermost item under (x, y) that carries a chat marker.
    function targetAt(item, x, y) {
        for (let i = item.children.length - 1; i >= 0; --i) {
            const child = item.children[i]
            if (!child.visible || child === layer)
                continue
            const p = child.mapFromItem(layer, x, y)
            if (p.x < 0 || p.y < 0 || p.x > child.width || p.y > child.height)
                continue
            const inner = targetAt(child, x, y)
            if (inner)
                return inner
            if (child.ctxKind === "chat")
                return child
        }
        return null
    }

    MouseArea {
        objectName: "contextMenuBarrier"
        anchors.fill: parent
        enabled: ctx.open
        acceptedButtons: Qt.AllButtons
        onPressed: function (ev) {
            if (ev.button === Qt.RightButton) {
                const target = layer.parent ? layer.targetAt(layer.parent, ev.x, ev.y) : null
                ctx.reopenChat(target ? target.ctxChatId : "", ev.x, ev.y)
            } else {
                ctx.close()
            }
        }
        onWheel: ctx.close()
    }
    Shortcut {
        sequence: "Escape"
        enabled: ctx.open
        onActivated: ctx.close()
    }
    Rectangle {
        id: menu
        objectName: "contextMenu"
        readonly property var placement: ctx.place(layer.width, layer.height, width, column.implicitHeight + 12)
        x: placement.left
        y: placement.top
        width: ctx.kind === "msg" ? 222 : 240
        height: Math.min(column.implicitHeight + 12, placement.maxHeight)
        clip: true
        radius: 14
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        transformOrigin: Item.TopLeft
        transform: Scale {
            origin.x: menu.placement.anchorX
            origin.y: menu.placement.anchorY
            xScale: menu.grow
            yScale: menu.grow
        }
        property real grow: 1
        Column {
            id: column
            x: 6
            y: 6
            width: menu.width - 12
            CtxItem {
                visible: ctx.kind === "chat"
                objectName: "ctxOpenChat"
                width: column.width
                icon: "M4 12h16M14 6l6 6-6 6"
                label: ViewEnv.tr("Открыть", ViewEnv.localeRev)
                onTapped: {
                    const id = ctx.chatId
                    ctx.close()
                    ViewEnv.appState.nav.openChat(id)
                }
            }
        }
        ParallelAnimation {
            id: reveal
            NumberAnimation {
                target: menu
                property: "grow"
                from: 0.25
                to: 1
                duration: 210
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: menu
                property: "opacity"
                from: 0
                to: 1
                duration: 126
                easing.type: Easing.OutQuad
            }
        }
    }
}
