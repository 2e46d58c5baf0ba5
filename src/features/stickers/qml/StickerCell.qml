import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Stickers

// One sticker to pick from a grid: a tap runs `tap`; pointing at it fills the tile and plays the sticker;
// holding it shows the sticker enlarged over the window until the press ends, without the tap.
Item {
    id: cell
    property var sticker: ({})
    property real size: 64
    property color hoverColor: "transparent"
    readonly property bool hovered: area.containsMouse
    readonly property bool previewing: host.previewing
    signal tap()

    width: size + 12
    height: size + 12

    StickerPreviewHost {
        id: host
    }
    Rectangle {
        objectName: "stickerCellFill"
        anchors.fill: parent
        radius: 12
        color: cell.hovered ? cell.hoverColor : "transparent"
        Behavior on color {
            ColorAnimation { duration: 120 }
        }
    }
    StickerItem {
        objectName: "stickerCellImage"
        x: 6
        y: 6
        width: cell.size
        height: cell.size
        format: cell.sticker.format || ""
        stickerData: cell.sticker.data || ""
        animate: cell.hovered && !cell.previewing
    }
    ControlArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        accessibleName: ViewEnv.tr("Стикер", ViewEnv.localeRev)
        // Once the preview is up the press stays here until it ends, even if the pointer wanders over the list.
        preventStealing: cell.previewing
        onClicked: cell.tap()
        onPressAndHold: host.show(cell, cell.sticker)
        onReleased: host.hide()
        onCanceled: host.hide()
    }
}
