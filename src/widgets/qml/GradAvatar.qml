import QtQuick
import Zelmor.Widgets

// A round avatar: the photo when one loads, else the gradient circle with initials or a white glyph.
Item {
    id: root
    property string gradient: "linear-gradient(135deg,#5C8CFF,#7C5CFF)"
    property string initials: ""
    property real diameter: 40
    property real initialsSize: 0.31 * diameter
    property string glyph: ""
    property string photo: ""
    property int photoVersion: 0
    property real decodeSize: diameter
    // Decoded as a disc: a round photo needs no mask pass of its own.
    readonly property url photoSource: AvatarLook.discPhotoSource(photo, photoVersion, Screen.devicePixelRatio,
                                                                  decodeSize, AvatarLook.generation)
    readonly property bool photoShown: image.status === Image.Ready

    width: diameter
    height: diameter

    // One shared picture per gradient and size: recycled rows repaint nothing and a list draws its discs at once.
    Image {
        anchors.fill: parent
        visible: !root.photoShown
        source: AvatarLook.discSource(root.gradient)
        readonly property int side: AvatarLook.decodeWidth(Screen.devicePixelRatio, root.diameter)
        sourceSize: Qt.size(side, side)
        smooth: true
        Text {
            anchors.centerIn: parent
            visible: root.glyph === ""
            text: root.initials
            color: "white"
            font: Style.ts(root.initialsSize, 600)
            textFormat: Text.PlainText
        }
        SvgIcon {
            anchors.centerIn: parent
            visible: root.glyph !== ""
            path: root.glyph
            size: 0.5 * root.diameter
            width: size
            height: size
            color: "white"
            strokeWidth: 1.8
        }
    }
    Image {
        id: image
        anchors.fill: parent
        visible: root.photoShown
        source: root.photoSource
        sourceSize.width: AvatarLook.decodeWidth(Screen.devicePixelRatio, root.decodeSize)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        // Drawn pixel for pixel at its decoded size; a disc drawn smaller (a shrinking header) keeps a smooth rim.
        smooth: root.decodeSize !== root.diameter
    }
}
