import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile
import Zelmor.Features.Moderation

// The session switch: splash, public preview, the gate or the shell by the session status, each faded in
// over 380 ms; the full-window layers and the toast above it. Screens and layers load by file, so one that is
// not shown is not even compiled.
Item {
    id: root

    component Slot: Loader {
        id: slot
        property bool shown: false
        anchors.fill: parent
        active: shown || opacity > 0
        opacity: shown ? 1 : 0
        visible: opacity > 0
        // A screen fading out takes no keys, presses or Tab stops.
        enabled: shown
        z: shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 380; easing.type: slot.shown ? Easing.OutCubic : Easing.Linear }
        }
    }

    Slot {
        shown: SessionGate.screen === SessionGate.Splash
        source: "DesktopBootSplash.qml"
    }
    Slot {
        shown: SessionGate.screen === SessionGate.PublicPreview
        source: "PublicPreviewScreen.qml"
    }
    Slot {
        shown: SessionGate.screen === SessionGate.Gate
        source: "AuthGate.qml"
    }
    Slot {
        shown: SessionGate.screen === SessionGate.Shell
        // The shell's keys (Escape) reach it whatever inside it has the focus.
        focus: shown
        source: "TalvikShell.qml"
    }
    // While moderation limits the account: its rule, an appeal, the re-check and signing out, over the shell.
    Loader {
        id: limited
        objectName: "accountLimitedLayer"
        anchors.fill: parent
        anchors.topMargin: root.width >= 720 ? 34 : 0
        z: 4
        active: SessionGate.screen === SessionGate.Shell && ModerationSession.accountLimited
        // By file, like the screens above: compiled only when an account is limited.
        source: "qrc:/Zelmor/Features/Moderation/qml/AccountLimitedScreen.qml"
        onLoaded: {
            item.notices = Qt.binding(() => ModerationSession.notices)
            item.appeals = Qt.binding(() => ModerationSession.appeals)
        }
    }
    Connections {
        target: limited.item
        function onRecheckRequested() { ModerationSession.recheck() }
        function onSignOutRequested() { ModerationSession.signOut() }
    }
    // The full-window news, over every screen while the state says so.
    Loader {
        id: newsLayer
        anchors.fill: parent
        // Below the title bar of wide windows, whose buttons stay in reach.
        anchors.topMargin: root.width >= 720 ? 34 : 0
        z: 5
        active: AppEnv.appState !== null && AppEnv.appState.overlays.newsOpen
        source: "qrc:/Zelmor/Features/News/qml/NewsScreen.qml"
    }
    Connections {
        target: newsLayer.item
        function onCloseRequested() { AppEnv.appState.overlays.closeNews() }
    }
    // The photo cropper, over every screen while one is open.
    PhotoCropLayer {
        anchors.fill: parent
        z: 6
    }
    ToastView {
        z: 10
    }
}
