import QtQuick
import Zelmor.Widgets

// The chat background: the tokens' base gradient and glows in a layer of their own, the child above; rounded
// when given a radius. Square, it is one picture of its size drawn 1:1; rounded, it is painted with its edge.
Item {
    id: root
    default property alias content: body.data
    property real radius: 0
    WallpaperFill {
        anchors.fill: parent
        visible: root.radius <= 0
        tokens: ViewEnv.tokens
    }
    GradientFill {
        anchors.fill: parent
        visible: root.radius > 0
        radius: root.radius
        wallpaper: true
        tokens: ViewEnv.tokens
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
