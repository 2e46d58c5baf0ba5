import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Auth
import Zelmor.Features.News

// The sign-in and registration card: a fresh card state each time it comes on screen; the step picks the view.
Item {
    id: root
    objectName: "authSignIn"
    readonly property AuthSignInState card: SignInSession.card
    readonly property int step: card.step
    readonly property bool desktop: card.desktopFrame(width)

    Component.onCompleted: SignInSession.open()

    GlassPanel {
        id: panel
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: news.item ? news.item.cardShift : 0
        width: root.desktop ? 440 : Math.min(parent.width - 32, 420)
        height: Math.min(parent.height - 24, steps.implicitHeight + 64)
        fill: "#14FFFFFF"
        borderColor: "#1FFFFFFF"
        radius: root.desktop ? 24 : 20

        ArcSpinner {
            objectName: "loadingIndicator"
            anchors.centerIn: parent
            size: 32
            color: "#CCFFFFFF"
            visible: root.step === AuthSignInState.Loading
        }
        // A step taller than a short window scrolls inside the card.
        Flickable {
            anchors.fill: parent
            anchors.margins: 32
            contentWidth: width
            contentHeight: steps.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Loader {
                id: steps
                objectName: "authStep"
                width: parent.width
                sourceComponent: root.step === AuthSignInState.Loading ? null
                                 : root.step === AuthSignInState.Qr ? qr
                                 : root.step === AuthSignInState.Email ? email
                                 : root.step === AuthSignInState.Profile ? profile
                                 : root.step === AuthSignInState.ResetCode ? resetCode : password
            }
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
    // The profile step's photo: one image file, handed to the card, which crops it.
    FileDialog {
        id: avatarDialog
        title: ViewEnv.tr("Выберите фото", ViewEnv.localeRev)
        fileMode: FileDialog.OpenFile
        nameFilters: [ViewEnv.tr("Изображения", ViewEnv.localeRev) + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: root.card.avatarFileChosen(selectedFile)
    }
    Connections {
        target: root.card
        function onAvatarPickRequested() { avatarDialog.open() }
    }
    Component { id: qr; QrStep { card: root.card } }
    Component { id: email; EmailStep { card: root.card } }
    Component { id: profile; ProfileStep { card: root.card } }
    Component { id: password; PasswordStep { card: root.card } }
    Component { id: resetCode; ResetCodeStep { card: root.card } }
}
