import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Sidebar

// All, direct chats, groups; the choice lives only as long as the column.
Row {
    id: chips
    property SidebarModel sidebar: SidebarModel {}
    spacing: 6

    NavColors {
        id: nav
    }
    Repeater {
        model: ["Все", "Личные", "Группы"]
        delegate: Rectangle {
            id: chip
            required property int index
            required property string modelData
            readonly property bool selected: chips.sidebar.filter === index
            objectName: "filterChip_" + index
            height: 26
            width: label.implicitWidth + 22
            radius: 13
            color: selected ? ViewEnv.tokens.accent : nav.field
            Behavior on color {
                ColorAnimation {
                    duration: 160
                    easing.type: Easing.OutCubic
                }
            }
            Text {
                id: label
                anchors.centerIn: parent
                text: ViewEnv.tr(chip.modelData, ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(11.5, chip.selected ? 600 : 500)
                color: chip.selected ? "white" : nav.icon
            }
            ControlArea {
                accessibleRole: Accessible.PageTab
                selected: chip.selected
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chips.sidebar.filter = chip.index
            }
        }
    }
}
