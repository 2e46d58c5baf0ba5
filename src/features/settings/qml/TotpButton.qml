import QtQuick
import Zelmor.Widgets

// A button of the two-factor dialog: primary (accent gradient), danger (red) or ghost (dim text). A busy
// button shows a spinner, is drawn at 60 % and ignores taps.
Rectangle {
    id: root
    property string label: ""
    property bool busy: false
    property bool danger: false
    property bool ghost: false
    signal tapped()
    width: parent ? parent.width : 0
    height: ghost ? 44 : 46
    radius: 12
    opacity: busy ? 0.6 : 1
    color: ghost ? (area.containsMouse ? ViewEnv.tokens.hover : "transparent")
        : danger ? Qt.rgba(1, 0.42, 0.42, 0.14) : ViewEnv.tokens.accent
    border.width: danger ? 1 : 0
    border.color: Qt.rgba(1, 0.42, 0.42, 0.5)
    gradient: ghost || danger ? null : primaryGradient
    Gradient {
        id: primaryGradient
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: ViewEnv.tokens.accent }
        GradientStop { position: 1; color: "#5B3BE8" }
    }
    Text {
        visible: !root.busy
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font: Style.ts(14, root.ghost ? 500 : 600)
        color: root.ghost ? ViewEnv.tokens.dim : root.danger ? "#FF6B6B" : "white"
    }
    ArcSpinner {
        visible: root.busy
        anchors.centerIn: parent
        size: 20
        color: root.danger ? "#FF6B6B" : root.ghost ? ViewEnv.tokens.dim : "white"
    }
    ControlArea {
        id: area
        accessibleName: root.label
        anchors.fill: parent
        hoverEnabled: true
        enabled: !root.busy
        cursorShape: root.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
