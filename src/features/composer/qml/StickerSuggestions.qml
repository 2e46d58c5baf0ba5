import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The own stickers whose emoji is the whole text; a tap sends one and empties the text.
Rectangle {
    id: root
    property var stickers: []
    signal picked(string id)

    objectName: "stickerSuggestions"
    visible: stickers.length > 0
    width: Math.min(parent ? parent.width : 0, strip.contentWidth + 12)
    height: visible ? 72 : 0
    radius: 16
    color: Qt.rgba(ViewEnv.tokens.glassPlate.r, ViewEnv.tokens.glassPlate.g, ViewEnv.tokens.glassPlate.b, 0.92)
    border.color: ViewEnv.tokens.border
    ListView {
        id: strip
        x: 6
        y: 6
        width: parent.width - 12
        height: 60
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.stickers
        delegate: Rectangle {
            id: item
            required property var modelData
            objectName: "stickerSuggestion_" + modelData.id
            width: 60
            height: 60
            radius: 10
            color: area.containsMouse ? ViewEnv.tokens.hover : "transparent"
            StickerItem {
                anchors.centerIn: parent
                width: 52
                height: 52
                format: item.modelData.format
                stickerData: item.modelData.data
                animate: true
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.picked(item.modelData.id)
            }
        }
    }
}
