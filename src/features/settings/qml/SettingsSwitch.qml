import QtQuick
import Zelmor.Widgets

// A two-state switch; the row around it takes the tap.
Rectangle {
    id: root
    property bool value: false
    width: 40
    height: 24
    radius: 12
    color: value ? ViewEnv.tokens.accent : ViewEnv.tokens.border
    Behavior on color { ColorAnimation { duration: 180 } }
    Rectangle {
        width: 20
        height: 20
        radius: 10
        y: 2
        x: root.value ? root.width - width - 2 : 2
        color: "white"
        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutBack } }
    }
}
