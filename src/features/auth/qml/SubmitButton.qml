import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The gradient main button of the auth screens; while busy a spinner replaces the label, the button dims
// and ignores taps. `enabled: false` gives the plain dark look (the card's e-mail step).
PressScale {
    id: root
    property string label: ""
    accessibleName: label
    property bool busy: false
    property bool active: true
    property real busyOpacity: 0.55
    property int fadeDuration: 0
    property string shownLabel // the label before a change, for its fade-out
    property bool built: false // the first label just stands
    Component.onCompleted: { shownLabel = label; built = true }

    implicitWidth: 320
    implicitHeight: 52
    pressedScale: 0.98
    opacity: busy ? busyOpacity : (active ? 1 : 0.45)
    Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
    enabled: !busy && active

    GradientFill {
        width: root.width
        height: root.height
        radius: 15
        visible: root.active
        css: "linear-gradient(135deg,#7C5CFF,#5B3BE8)"
    }
    Rectangle {
        width: root.width
        height: root.height
        radius: 15
        visible: !root.active
        color: "#2A2438"
    }
    ArcSpinner {
        objectName: "buttonSpinner"
        anchors.centerIn: parent
        opacity: root.busy ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
    }
    // The label, and the one it replaces fading out under it; a new label fades in.
    Item {
        anchors.fill: parent
        opacity: root.busy ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: root.fadeDuration } }
        Text {
            id: outgoing
            objectName: "buttonLabelOut"
            anchors.centerIn: parent
            opacity: 0
            visible: opacity > 0
            color: "white"
            font: Style.ts(15.5, 700)
        }
        Text {
            id: incoming
            objectName: "buttonLabel"
            anchors.centerIn: parent
            text: root.label
            textFormat: Text.PlainText
            color: "white"
            font: Style.ts(15.5, 700)
        }
        ParallelAnimation {
            id: labelFade
            NumberAnimation { target: outgoing; property: "opacity"; from: 1; to: 0; duration: root.fadeDuration }
            NumberAnimation { target: incoming; property: "opacity"; from: 0; to: 1; duration: root.fadeDuration }
        }
    }
    onLabelChanged: if (built) crossFade()
    function crossFade() {
        outgoing.text = shownLabel
        shownLabel = label
        if (fadeDuration > 0)
            labelFade.restart()
    }
}
