import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The window's context-menu layer: a barrier that closes the menu on any click outside it (a right click on
// another marked message or chat moves the menu there), and the menu growing out of the pointer. While the
// menu shrinks away the layer takes no input.
Item {
    id: layer
    objectName: "contextMenuLayer"
    anchors.fill: parent
    z: 1000
    visible: ctx.open || reveal.running || conceal.running

    ContextMenuLayer {
        id: ctx
        app: AppEnv.appState
        onGenerationChanged: {
            if (open) {
                conceal.stop()
                reveal.stop()
                menu.grow = 0.25
                menu.opacity = 0
                reveal.start()
            } else if (kind !== "") {
                reveal.stop()
                conceal.start()
            }
        }
    }

    MouseArea {
        objectName: "contextMenuBarrier"
        anchors.fill: parent
        enabled: ctx.open
        acceptedButtons: Qt.AllButtons
        onPressed: function (ev) {
            if (ev.button === Qt.RightButton) {
                const p = mapToItem(null, ev.x, ev.y)
                ctx.retarget(layer, p.x, p.y)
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
        readonly property real fullHeight: column.implicitHeight + 12
        readonly property var placement: ctx.place(layer.width, layer.height, width, fullHeight)
        x: placement.left
        y: placement.top
        width: ctx.kind === "msg" ? 222 : 240
        height: Math.min(fullHeight, placement.maxHeight)
        enabled: ctx.open
        radius: 14
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        transform: Scale {
            origin.x: menu.placement.anchorX
            origin.y: menu.placement.anchorY
            xScale: menu.grow
            yScale: menu.grow
        }
        property real grow: 1
        // Presses on the menu stay on it: a right click here neither closes nor moves it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        Flickable {
            anchors.fill: parent
            clip: true
            contentHeight: menu.fullHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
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
                        AppEnv.appState.nav.openChat(id)
                    }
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
            // Fully opaque after 60 % of the opening.
            NumberAnimation {
                target: menu
                property: "opacity"
                from: 0
                to: 1
                duration: 126
                easing.type: Easing.OutQuad
            }
        }
        ParallelAnimation {
            id: conceal
            NumberAnimation {
                target: menu
                property: "grow"
                to: 0.25
                duration: 140
                easing.type: Easing.InCubic
            }
            NumberAnimation {
                target: menu
                property: "opacity"
                to: 0
                duration: 140
                easing.type: Easing.InQuad
            }
        }
    }
}
