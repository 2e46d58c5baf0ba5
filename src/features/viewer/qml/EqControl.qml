import QtQuick
import Zelmor.Widgets
import Zelmor.State

// The capsule's equaliser glyph and its panel, anchored under it.
Item {
    id: control
    required property AppState app
    property bool open: false
    // Where the keys were before the panel took them (for Escape), given back when it closes.
    property Item keysBefore: null
    width: 24
    height: 24
    Text {
        objectName: "eqGlyph"
        anchors.centerIn: parent
        text: "☰"
        font.pixelSize: 15
        color: control.app.playback.service.eqEnabled ? ViewEnv.tokens.accent : ViewEnv.tokens.dim
    }
    ControlArea { accessibleName: ViewEnv.tr("Эквалайзер", ViewEnv.localeRev); anchors.fill: parent; onClicked: control.open ? control.close() : control.open = true }
    // Made while open: most capsules never show it.
    Loader {
        active: control.open
        z: 30
        anchors.right: parent.right
        y: parent.height + 8
        sourceComponent: EqPanel {
            app: control.app
            Keys.onEscapePressed: control.close()
            Component.onCompleted: { control.keysBefore = Window.activeFocusItem; forceActiveFocus() }
        }
    }
    function close() {
        control.open = false
        if (control.keysBefore)
            control.keysBefore.forceActiveFocus()
    }
}
