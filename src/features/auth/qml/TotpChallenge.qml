import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The authenticator code screen: the glass card on wide windows (shrunk to the window, never past it), a
// scrolling column with an icon tile on narrow ones. A complete code submits itself; "Отмена" signs out.
Item {
    id: root
    readonly property ChallengeState challenge: SignInSession.challenge
    readonly property bool wide: width >= 720
    readonly property bool busy: challenge !== null && challenge.busy

    Component.onCompleted: SignInSession.openChallenge(ChallengeState.Totp)

    GlassCard {
        id: card
        objectName: "totpCard"
        visible: root.wide
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 20)
        height: Math.min(implicitHeight, root.height - 20)

        Flickable {
            anchors.fill: parent
            anchors.leftMargin: 56
            anchors.rightMargin: 56
            anchors.topMargin: 48
            anchors.bottomMargin: 48
            contentWidth: width
            contentHeight: Math.max(height, wideBody.height)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Loader {
                id: wideBody
                active: root.wide
                width: Math.min(420, parent.width)
                x: (parent.width - width) / 2
                y: Math.max(0, (parent.height - height) / 2)
                sourceComponent: TotpBody {
                    width: wideBody.width
                    challenge: root.challenge
                    compact: false
                }
            }
        }
    }
    Flickable {
        objectName: "totpCompact"
        visible: !root.wide
        anchors.fill: parent
        contentWidth: width
        contentHeight: compactBody.height + 28 + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Loader {
            id: compactBody
            active: !root.wide
            x: 24
            y: 28
            width: Math.max(0, root.width - 48)
            sourceComponent: TotpBody {
                width: compactBody.width
                challenge: root.challenge
                compact: true
            }
        }
    }
    Connections {
        target: root.challenge
        function onFocusRequested() { const body = root.wide ? wideBody.item : compactBody.item; if (body) body.openKeyboard() }
    }
}
