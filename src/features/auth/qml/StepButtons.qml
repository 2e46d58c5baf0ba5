import QtQuick
import Zelmor.Features.Auth

// The back button and the main button of a step; the main button fades while the step cannot go on, and a
// press then still runs the main action, which marks the inputs that stop it.
Row {
    id: root
    property AuthSignInState card: SignInSession.card
    property alias mainName: main.objectName
    spacing: 12
    height: 52

    BackButton {
        objectName: "stepBack"
        anchors.verticalCenter: parent.verticalCenter
        onTapped: root.card.back()
    }
    Item {
        width: root.width - 48 - root.spacing
        height: 52
        opacity: !root.card.canProceed && !root.card.busy ? 0.4 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }
        SubmitButton {
            id: main
            width: parent.width
            height: 52
            label: root.card.buttonLabel
            busy: root.card.busy
            busyOpacity: 0.6
            fadeDuration: 200
            onTapped: root.card.next()
        }
    }
}
