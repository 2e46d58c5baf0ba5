import QtQuick
import Zelmor.Widgets

// A recent file of the attachment menu: its picture cut to the tile's corners, else a play mark for a video or
// its extension on the theme's card colour; the selection number in the corner and an accent border while
// selected; the length of a clip at the bottom.
Rectangle {
    id: tile
    required property var file
    signal toggled()

    width: 114
    height: 114
    radius: 10
    color: ViewEnv.dark ? "#0B0C10" : ViewEnv.tokens.cardBg
    border.width: file.number > 0 ? 2 : 0
    border.color: ViewEnv.tokens.accent

    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: tile.border.width
        visible: false
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: 228
        source: tile.file.source
    }
    // A clip is a rectangle: the picture is drawn with its corners cut.
    RoundedPicture {
        objectName: "attachTilePicture"
        anchors.fill: picture
        source: picture
        radius: tile.radius - tile.border.width
    }
    // Nothing to draw, or a picture that failed: a play mark only for a video that never had a picture.
    SvgIcon {
        visible: picture.status !== Image.Ready && tile.file.video && tile.file.source === ""
        anchors.centerIn: parent
        width: 26
        height: 26
        size: 26
        filled: true
        path: "M7 4.5 19 12 7 19.5Z"
        color: ViewEnv.dark ? "white" : ViewEnv.tokens.dim
    }
    Text {
        visible: picture.status !== Image.Ready && !(tile.file.video && tile.file.source === "")
        anchors.centerIn: parent
        text: tile.file.label
        textFormat: Text.PlainText
        color: ViewEnv.dark ? "#C8CCD4" : ViewEnv.tokens.dim
        font: Style.ts(15, 700)
    }
    Rectangle {
        visible: tile.file.dur !== ""
        x: 6
        y: parent.height - height - 6
        width: durText.implicitWidth + 10
        height: 18
        radius: 9
        color: "#99000000"
        Text {
            id: durText
            anchors.centerIn: parent
            text: tile.file.dur
            textFormat: Text.PlainText
            color: "white"
            font: Style.ts(10.5, 600)
        }
    }
    Rectangle {
        objectName: "selectMark"
        x: parent.width - width - 6
        y: 6
        width: 22
        height: 22
        radius: 11
        color: tile.file.number > 0 ? ViewEnv.tokens.accent : "#59000000"
        border.width: tile.file.number > 0 ? 0 : 1.5
        border.color: "white"
        Text {
            textFormat: Text.PlainText
            visible: tile.file.number > 0
            anchors.centerIn: parent
            text: tile.file.number
            color: "white"
            font: Style.ts(11.5, 700)
        }
    }
    // Read out as the file's name, checked while it is picked.
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: tile.file.name || ""
        accessibleRole: Accessible.CheckBox
        checked: tile.file.number > 0
        onClicked: tile.toggled()
    }
}
