import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Stickers

// A held sticker enlarged over the whole window. It takes no input, so the press stays with its tile; it
// fades and springs in, and goes at once.
Item {
    id: root
    property var sticker: ({})

    objectName: "stickerPreview"

    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: 220
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
    }
    StickerItem {
        objectName: "stickerPreviewImage"
        anchors.centerIn: parent
        width: StickerPreviewRules.edge(root.width, root.height)
        height: width
        format: root.sticker.format || ""
        stickerData: root.sticker.data || ""
        animate: true
        NumberAnimation on scale {
            from: 0
            to: 1
            duration: 220
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
        }
    }
}
