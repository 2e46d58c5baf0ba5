import QtQuick
import Zelmor.Features.Calls

// The focus layout: the focused tile large, the other tiles as thumbnails in a strip below it.
Item {
    id: focusView
    property var screen: null
    property var callPalette: null
    readonly property bool hasStrip: strip.count > 0
    signal tileMenu(string key, point position)

    Repeater {
        model: focusView.screen ? focusView.screen.spotTiles : null
        delegate: CallTile {
            objectName: "spot:" + key
            width: focusView.width
            height: Math.max(0, focusView.height - (focusView.hasStrip ? 82 : 0))
            room: focusView.screen ? focusView.screen.room : null
            callPalette: focusView.callPalette
            mirrorSelf: focusView.screen ? focusView.screen.mirrorSelf : true
            onDoubleTapped: focusView.screen.toggleFocus(key)
            onMenuRequested: position => focusView.tileMenu(key, position)
        }
    }

    ListView {
        id: strip
        objectName: "focusStrip"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 74
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: focusView.screen ? focusView.screen.stripTiles : null
        delegate: CallTile {
            objectName: "thumb:" + key
            compact: true
            height: 74
            // Whole pixels: at 118.4 the two renderers ended the tiles a pixel apart.
            width: Math.round(74 * (Window.height > Window.width ? 0.5625 : 1.6))
            room: focusView.screen ? focusView.screen.room : null
            callPalette: focusView.callPalette
            mirrorSelf: focusView.screen ? focusView.screen.mirrorSelf : true
            onTapped: focusView.screen.selectFocus(key)
            onDoubleTapped: focusView.screen.toggleFocus(key)
            onMenuRequested: position => focusView.tileMenu(key, position)
        }
    }
}
