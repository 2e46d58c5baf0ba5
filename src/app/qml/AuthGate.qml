import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Auth
import Zelmor.Features.Legal

// The signed-out side: the sign-in card, a challenge or the ban screen, framed by the backdrop and, on wide
// windows, the bare title bar; narrow windows get the system-gesture guard instead. The screens that are not
// the usual first one (the challenges, the ban screen, a legal document) load by file, so a start that does not
// show them does not even compile them.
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
            source: "PermanentlyBannedScreen.qml"
        }
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.SignIn
            sourceComponent: AuthSignIn {}
        }
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.Email
            source: "qrc:/Zelmor/Features/Auth/qml/EmailChallenge.qml"
        }
        Loader {
            anchors.fill: parent
            active: SessionGate.gateScreen === SessionGate.Totp
            source: "qrc:/Zelmor/Features/Auth/qml/TotpChallenge.qml"
        }
    }
    // A legal document opened from the sign-in card, over the whole gate below the title bar.
    Loader {
        id: legal
        objectName: "legalPage"
        property int doc: LegalDoc.Privacy
        property bool shown: false
        anchors.fill: parent
        anchors.topMargin: bar.height
        active: shown || opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: legal.shown ? 220 : 180 } }
        source: "qrc:/Zelmor/Features/Legal/qml/LegalScreen.qml"
        onLoaded: {
            item.doc = Qt.binding(() => legal.doc)
            item.forceActiveFocus()
        }
    }
    Connections {
        target: legal.item
        function onCloseRequested() { legal.shown = false }
    }
    Connections {
        target: SignInSession.card
        function onLegalRequested(doc) { legal.doc = doc; legal.shown = true }
    }
    SystemGestureGuard {
        objectName: "gestureGuard"
        anchors.fill: parent
        visible: !root.wide
        topOffset: 24
    }
}
