import QtQuick
import QtQuick.Controls.Basic
import Zelmor.Widgets

// A sticker of the manager: the remove badge and, when another pack exists, the move badge with its menu;
// both show while hovered and take taps also while faded out.
Rectangle {
    id: root
    property var sticker: ({})
    property var targets: []
    readonly property bool hovered: hover.hovered
    signal remove()
    signal move(string packId)

    objectName: "managerTile_" + sticker.id
    width: 72
    height: 72
    radius: 13
    color: ViewEnv.tokens.search
    border.color: ViewEnv.tokens.border

    HoverHandler {
        id: hover
    }
    StickerItem {
        anchors.centerIn: parent
        width: 52
        height: 52
        format: root.sticker.format || ""
        stickerData: root.sticker.data || ""
        animate: true
    }
    HoverButton {
        objectName: "removeBadge"
        x: root.width - width - 2
        y: 2
        width: 20
        height: 20
        opacity: root.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        onTapped: root.remove()
        Rectangle {
            width: 20
            height: 20
            radius: 10
            color: Qt.rgba(0.9, 0.22, 0.25, 0.9)
            Text {
                anchors.centerIn: parent
                text: "✕"
                color: "white"
                font: Style.ts(10, 700)
            }
        }
    }
    HoverButton {
        objectName: "moveBadge"
        visible: root.targets.length > 0
        x: root.width - width - 2
        y: root.height - height - 2
        width: 20
        height: 20
        opacity: root.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        onTapped: moveMenu.open()
        Rectangle {
            width: 20
            height: 20
            radius: 10
            color: ViewEnv.tokens.accent
            Text {
                anchors.centerIn: parent
                text: "▸"
                color: "white"
                font: Style.ts(10, 700)
            }
        }
        ToolTip.visible: hovered
        ToolTip.text: ViewEnv.tr("Переместить в набор", ViewEnv.localeRev)
    }
    Popup {
        id: moveMenu
        objectName: "moveMenu"
        y: root.height
        padding: 4
        background: Rectangle {
            radius: 10
            color: ViewEnv.tokens.panelStrong
            border.color: ViewEnv.tokens.border
        }
        contentItem: Column {
            Repeater {
                model: root.targets
                HoverButton {
                    required property var modelData
                    objectName: "moveTo_" + modelData.id
                    width: Math.max(180, label.implicitWidth + 24)
                    height: 38
                    radius: 8
                    hoverColor: ViewEnv.tokens.hover
                    leftPadding: 12
                    onTapped: { moveMenu.close(); root.move(modelData.id) }
                    Text {
                        id: label
                        text: ViewEnv.tr("В набор «", ViewEnv.localeRev) + modelData.name + "»"
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.text
                        font: Style.ts(13)
                    }
                }
            }
        }
    }
}
