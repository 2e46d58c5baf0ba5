import QtQuick
import Zelmor.Widgets
import Zelmor.Features.News

// The context menu of a news card over a transparent layer that closes it on any tap.
Item {
    id: root
    property point at: Qt.point(0, 0)
    signal chosen(string action)
    signal dismissed()
    readonly property var entries: [
        { action: "open", label: ViewEnv.tr("Открыть", ViewEnv.localeRev), glyph: 0xE0B9 },
        { action: "browser", label: ViewEnv.tr("Открыть в браузере", ViewEnv.localeRev), glyph: 0xE0B9 },
        { action: "copy", label: ViewEnv.tr("Копировать ссылку", ViewEnv.localeRev), glyph: 0xE09E }
    ]
    readonly property point place: NewsService.menuPosition(at, Qt.size(width, height), entries.length)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: root.dismissed()
    }
    Rectangle {
        id: menu
        objectName: "newsMenu"
        x: root.place.x
        y: root.place.y
        width: 220
        height: root.entries.length * 44 + 16
        radius: 14
        color: "#F2181226"
        border.color: "#1FFFFFFF"
        transformOrigin: Item.TopLeft
        opacity: 0
        scale: 0.9
        Component.onCompleted: { opacity = 1; scale = 1 }
        Behavior on opacity { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 180 } }
        Behavior on scale { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 180; easing.type: Easing.OutCubic } }
        // A press on the menu is not a press outside it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Column {
            x: 8; y: 8
            width: parent.width - 16
            Repeater {
                model: root.entries
                delegate: Rectangle {
                    required property var modelData
                    objectName: "newsMenu_" + modelData.action
                    width: parent.width
                    height: 44
                    radius: 10
                    color: itemHover.hovered ? "#14FFFFFF" : "transparent"
                    Text {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: String.fromCodePoint(parent.modelData.glyph)
                        textFormat: Text.PlainText
                        font.family: "lucide"
                        font.pixelSize: 16
                        color: "#CCFFFFFF"
                    }
                    Text {
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.label
                        textFormat: Text.PlainText
                        color: "white"
                        font: Style.mts(13.5, 500)
                    }
                    HoverHandler { id: itemHover }
                    ControlArea {
                        anchors.fill: parent
                        accessibleRole: Accessible.MenuItem
                        onClicked: root.chosen(parent.modelData.action)
                    }
                }
            }
        }
    }
}
