import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The members to mention while an "@" word is typed; a tap puts the member's handle in the text.
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var rows: app !== null ? app.posting.mentions : []
    signal picked(int row)

    objectName: "mentionSuggestions"
    visible: rows.length > 0
    height: visible ? Math.min(216, list.contentHeight + 12) : 0
    radius: 16
    color: Qt.rgba(ViewEnv.tokens.glassPlate.r, ViewEnv.tokens.glassPlate.g, ViewEnv.tokens.glassPlate.b, 0.92)
    border.color: ViewEnv.tokens.border
    ListView {
        id: list
        objectName: "mentionList"
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.rows
        delegate: Rectangle {
            id: item
            required property var modelData
            required property int index
            objectName: "mention_" + modelData.id
            width: list.width
            height: 42
            radius: 10
            color: area.containsMouse ? ViewEnv.tokens.hover : "transparent"
            GradAvatar {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                diameter: 30
                initialsSize: 12
                gradient: item.modelData.avatar
                initials: item.modelData.initials
                photo: item.modelData.avatarUrl
            }
            Text {
                id: nameText
                x: 48
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, item.width - x - handleText.implicitWidth - 20)
                text: item.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: ViewEnv.tokens.text
                font: Style.ts(13.5, 700)
            }
            Text {
                id: handleText
                x: nameText.x + nameText.width + 8
                anchors.verticalCenter: parent.verticalCenter
                visible: item.modelData.handle !== ""
                text: item.modelData.handle
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
                font: Style.ts(12)
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.picked(item.index)
            }
        }
    }
}
