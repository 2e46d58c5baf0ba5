import QtQuick
import Zelmor.Widgets

// The round back button of the card's steps.
PressScale {
    id: root
    width: 48
    height: 48
    pressedScale: 0.9
    accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
    GradientFill {
        width: 48
        height: 48
        radius: 24
        css: "linear-gradient(135deg,#7C5CFF,#5B3BE8)"
        Text {
            anchors.centerIn: parent
            text: "\ue06e"
            font.family: "lucide"
            font.pixelSize: 22
            color: "white"
        }
    }
}
