import QtQuick
import Zelmor.Widgets

// The night-mode switch: follows the value it is given (0..1), with no animation of its own.
Rectangle {
    id: root
    property real value: 0
    readonly property real v: Math.max(0, Math.min(1, value))
    signal tapped()

    width: 42
    height: 24
    radius: 12
    color: Qt.rgba(ViewEnv.tokens.border.r + (ViewEnv.tokens.accent.r - ViewEnv.tokens.border.r) * v,
                   ViewEnv.tokens.border.g + (ViewEnv.tokens.accent.g - ViewEnv.tokens.border.g) * v,
                   ViewEnv.tokens.border.b + (ViewEnv.tokens.accent.b - ViewEnv.tokens.border.b) * v,
                   ViewEnv.tokens.border.a + (ViewEnv.tokens.accent.a - ViewEnv.tokens.border.a) * v)

    Rectangle {
        width: 18
        height: 18
        radius: 9
        color: "white"
        y: 3
        x: 3 + (root.width - 24) * root.v
    }
    ControlArea {
        accessibleRole: Accessible.CheckBox
        checked: root.value > 0.5
        accessibleName: ViewEnv.tr("Ночной режим", ViewEnv.localeRev)
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
