import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Auth
import Zelmor.Features.News

// The sign-in and registration card: a fresh card state each time it comes on screen; the step picks the view.
// The steps and the photo dialog load by file, so what is not on screen is not even compiled (the dialog alone
// brings in Qt Quick Controls and Dialogs).
Item {
    id: root
    objectName: "authSignIn"
    readonly property AuthSignInState card: SignInSession.card
    readonly property int step: card.step
    readonly property bool desktop: card.desktopFrame(width)

    Component.onCompleted: SignInSession.open()

    // The step form in a column that scrolls the whole page when the step is taller than the window: wide, a
    // 420-px column centred in the area left of the news panel; narrow, 24 px from the sides and the bottom,
    // 440 px wide when there is room for it.
    Flickable {
        id: scroller
        objectName: "signInScroll"
        readonly property real sideMargin: root.desktop ? 0 : 24
        readonly property real available: root.width - 2 * sideMargin
        width: root.desktop ? 420 : (available > 520 ? 440 : Math.max(0, available))
        x: (root.width - width) / 2 + (news.item ? news.item.cardShift : 0)
        height: Math.max(0, root.height - (root.desktop ? 0 : ViewEnv.keyboardInset + 24))
        contentWidth: width
        contentHeight: Math.max(height, steps.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Loader {
            id: steps
            objectName: "authStep"
            width: parent.width
            y: Math.max(0, (scroller.height - implicitHeight) / 2)
            // Each step takes the card from SignInSession.card, as root.card does.
            source: root.step === AuthSignInState.Loading ? ""
                    : root.step === AuthSignInState.Qr ? "QrStep.qml"
                    : root.step === AuthSignInState.Email ? "EmailStep.qml"
                    : root.step === AuthSignInState.Profile ? "ProfileStep.qml"
                    : root.step === AuthSignInState.ResetCode ? "ResetCodeStep.qml" : "PasswordStep.qml"
        }
    }
    // The loading step's spinner turns on the card's beat, in step with the rest of the card, and stands still
    // while the window is away or without the focus.
    SpinArc {
        id: loading
        objectName: "loadingIndicator"
        x: scroller.x + (scroller.width - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        color: "#CCFFFFFF"
        visible: root.step === AuthSignInState.Loading
        progress: loadingTurn.progress
        MotionPhase {
            id: loadingTurn
            periodMs: 900
            running: loading.visible && root.Window.active && root.Window.visibility !== Window.Minimized
                     && root.Window.visibility !== Window.Hidden
        }
    }
    // Wide: the news panel along the right edge; narrow: the "Новости" pill that opens the news screen.
    Loader {
        id: news
        anchors.fill: parent
        active: root.desktop
        sourceComponent: SignInNews {}
    }
    NewsButton {
        objectName: "newsButton"
        visible: !root.desktop
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 10
        onTapped: if (AppEnv.appState) AppEnv.appState.overlays.openNews()
    }
    // The profile step's photo: one image file, handed to the card, which crops it. Made on the first pick and
    // kept for the next.
    Loader {
        id: avatarDialog
        objectName: "avatarDialog"
        active: false
        source: "AvatarFileDialog.qml"
        onLoaded: item.open()
    }
    Connections {
        target: avatarDialog.item
        function onChosen(file) { root.card.avatarFileChosen(file) }
    }
    Connections {
        target: root.card
        function onAvatarPickRequested() {
            if (avatarDialog.item)
                avatarDialog.item.open()
            else
                avatarDialog.active = true
        }
    }
}
