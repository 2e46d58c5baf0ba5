import QtQuick
import Zelmor.Widgets

// The application's transient message, centred at 93 % of the free height; clicks pass through it. Built only
// while a toast shows.
Item {
    id: root
    anchors.fill: parent
    enabled: false

    // The toast for screen readers: an alert whose name is the toast, so its change is read out; it takes no
    // focus.
    Item {
        objectName: "toastAnnouncement"
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: ViewEnv.toastShown ? ViewEnv.toast : ""
    }
    Loader {
        objectName: "toastPanel"
        active: ViewEnv.toastShown
        x: (root.width - width) / 2
        y: (root.height - height) * 0.93
        sourceComponent: GlassPanel {
            fill: ViewEnv.tokens.panelStrong
            radius: 16
            borderColor: ViewEnv.tokens.border
            shadow: true
            leftPadding: 18
            rightPadding: 18
            topPadding: 9
            bottomPadding: 9
            Text {
                objectName: "toastText"
                text: ViewEnv.toast
                color: ViewEnv.tokens.text
                font: Style.ts(13, 500)
                textFormat: Text.PlainText
            }
        }
    }
}
