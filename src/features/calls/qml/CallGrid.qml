import QtQuick
import Zelmor.Features.Calls

// The tiles of a call laid into the box at the largest size that keeps a video aspect: every tile the same
// size, rows flowing left to right with a gap of 10, each row and the block of rows centred.
Item {
    id: grid
    property var tiles: null
    property var callPalette: null
    property bool mirrorSelf: true
    readonly property int count: repeater.count
    signal tileDoubleTapped(string key)
    signal tileMenu(string key, point position)

    Repeater {
        id: repeater
        model: grid.tiles
        delegate: CallTile {
            required property int index
            readonly property rect cell: CallGeometry.tileRect(index, repeater.count, grid.width, grid.height)
            x: cell.x
            y: cell.y
            width: cell.width
            height: cell.height
            room: grid.tiles ? grid.tiles.room : null
            callPalette: grid.callPalette
            mirrorSelf: grid.mirrorSelf
            onDoubleTapped: grid.tileDoubleTapped(key)
            onMenuRequested: position => grid.tileMenu(key, position)
        }
    }
}
