import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Auth

// The signed-out side: the sign-in card, a challenge or the ban screen, framed by the backdrop and, on wide
// windows, the bare title bar; narrow windows get the system-gesture guard instead.
AuthBackground {
    id: root
    readonly property bool wide: width >= 720
    compact: !wide

    AuthTitleBar {
        id: bar
        objectName: "authTitleBar"
        visible: root.wide
        width: parent.width
        height: root.wide ? 34 : 0
    }
    Item {
        anchors.fill: parent
        anchors.topMargin: bar.height
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.Banned
            sourceComponent: PermanentlyBannedScreen {}
        }
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.SignIn
            sourceComponent: AuthSignIn {}
        }
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.Email
            sourceComponent: EmailChallenge {}
        }
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.Totp
            sourceComponent: TotpChallenge {}
        }
    }
    SystemGestureGuard {
        objectName: "gestureGuard"
        anchors.fill: parent
        visible: !root.wide
        topOffset: 24
    }
}
