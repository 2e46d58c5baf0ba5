import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The saved-messages chat's tag filter under the header: "Все" and one chip per tag in use; the tag chips
// scroll sideways while "Все" stays.
Item {
    id: bar
    readonly property var app: AppEnv.appState
    readonly property var tags: app !== null ? app.tags.usedSavedTags : []
    readonly property string filter: app !== null ? app.tags.savedTagFilter : ""

    objectName: "savedTagBar"
    visible: app !== null && app.nav.active !== "" && app.nav.active === app.chatList.savedChatId && tags.length > 0
    height: visible ? 44 : 0

    component Chip: Rectangle {
        id: chip
        property string label
        property bool selected: false
        signal tapped

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: chipText.implicitWidth + 22 + 4
        height: 26
        radius: 20
        color: chipArea.containsMouse && !selected ? ViewEnv.tokens.hover
             : selected ? ViewEnv.tokens.accentSoft
             : Qt.rgba(ViewEnv.tokens.headerBg.r, ViewEnv.tokens.headerBg.g, ViewEnv.tokens.headerBg.b, 0.65)
        border.width: 1
        border.color: selected ? ViewEnv.tokens.accentBord : ViewEnv.tokens.border
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
            font: Style.ts(12.5, 600)
            lineHeight: 1
        }
        MouseArea {
            id: chipArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }

    Chip {
        id: all
        objectName: "savedTagAll"
        x: 12
        label: ViewEnv.tr("Все", ViewEnv.localeRev)
        selected: bar.filter === ""
        onTapped: bar.app.tags.setSavedTagFilterText("")
    }
    ListView {
        objectName: "savedTagList"
        x: all.x + all.width + 8
        width: bar.width - x - 12
        height: bar.height
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: bar.tags
        delegate: Item {
            required property string modelData
            width: tagChip.width
            height: bar.height
            Chip {
                id: tagChip
                objectName: "savedTag_" + parent.modelData
                label: parent.modelData
                selected: bar.filter === parent.modelData
                onTapped: bar.app.tags.setSavedTagFilterText(parent.modelData)
            }
        }
    }
}
