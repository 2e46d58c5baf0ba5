import QtQuick
import QtQuick.Controls
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// The compose menu: right-aligned under its button, kept 8 px inside the window; any tap outside closes it.
Popup {
    id: menu
    objectName: "composeMenu"
    readonly property var app: AppEnv.appState
    property SidebarModel sidebar: SidebarModel {}

    parent: Overlay.overlay
    width: 220
    padding: 0
    // The catcher takes every press outside the menu: it closes the menu and reaches nothing under it.
    modal: true
    dim: false
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    // Takes the keyboard while open, so that Escape reaches it.
    focus: true

    function openUnder(button) {
        if (button.width <= 0 || button.height <= 0) {
            app.nav.openCompose()
            return
        }
        const p = button.mapToItem(null, 0, 0)
        x = sidebar.composeMenuLeft(p.x, button.width)
        y = p.y + button.height + 6
        open()
    }

    background: Rectangle {
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        radius: 14
    }
    contentItem: Column {
        Repeater {
            model: [["Поиск человека", "compose"], ["Создать группу", "group"], ["Создать канал", "channel"]]
            delegate: Rectangle {
                id: item
                required property var modelData
                objectName: "composeItem_" + modelData[1]
                width: 220
                height: label.implicitHeight + 24
                radius: 14
                color: area.containsMouse ? ViewEnv.tokens.hover : "transparent"
                Text {
                    id: label
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr(item.modelData[0], ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(14, 500)
                    color: ViewEnv.tokens.text
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        menu.close()
                        if (item.modelData[1] === "compose")
                            menu.app.nav.openCompose()
                        else if (item.modelData[1] === "group")
                            menu.app.nav.openNewGroup()
                        else
                            menu.app.nav.openNewChannel()
                    }
                }
            }
        }
    }
}
