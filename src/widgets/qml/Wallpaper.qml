import QtQuick
import Zelmor.Widgets

// The chat background: the tokens' base gradient and glows in a layer of their own, the child above; rounded
// when given a radius.
Item {
    id: root
    default property alias content: body.data
    property alias radius: fill.radius
    GradientFill {
        id: fill
        anchors.fill: parent
        wallpaper: true
        tokens: ViewEnv.tokens
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
