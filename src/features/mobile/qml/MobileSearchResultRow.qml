import QtQuick
import Zelmor.Widgets

// One entry of the search results: a section header or a chat, person, group or message row.
Item {
    id: row
    required property var modelData
    required property int index
    signal tapped(int row)

    readonly property bool isHeader: modelData.kind === "header"
    objectName: "searchResult_" + modelData.key
    height: isHeader ? 30 : 62

    Text {
        visible: row.isHeader
        x: 18
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        text: ViewEnv.tr(row.modelData.title, ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.mts(11, 500, 0.5)
        color: ViewEnv.tokens.dim
    }
    TapFill {
        visible: !row.isHeader
        anchors.fill: parent
        padding: 0
        // Its words lie in the content over it.
        accessibleName: row.modelData.subtitle ? row.modelData.title + ", " + row.modelData.subtitle
                                               : (row.modelData.title || "")
        pressedColor: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(28 / 255, 21 / 255, 50 / 255, 0.05)
        onTapped: row.tapped(row.index)
    }
    // The row's content lies over the tap area and takes no taps.
    Item {
        visible: !row.isHeader
        anchors.fill: parent
        GradAvatar {
            id: avatar
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            initialsSize: 16
            gradient: row.modelData.gradient
            initials: row.modelData.initials
            photo: row.modelData.photo
            glyph: row.modelData.saved ? "M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v14Z" : ""
        }
        Column {
            x: avatar.x + avatar.width + 12
            width: parent.width - x - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.mts(15, 500)
                color: ViewEnv.tokens.text
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: row.modelData.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.mts(13)
                color: ViewEnv.tokens.dim
            }
        }
    }
}
