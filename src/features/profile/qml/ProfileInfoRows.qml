import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Profile
import Zelmor.Features.Common

// The info card: bio, track, handle (or the QR row), each row with its icon tile.
Column {
    id: root
    property var app: AppEnv.appState
    property ProfileCard card: ProfileCard {}
    readonly property var t: ViewEnv.tokens
    readonly property bool hasBio: card.bio !== ""
    readonly property bool hasTrack: card.trackUrl !== "" || card.own
    readonly property bool hasHandle: card.handle !== ""
    readonly property bool hasQrRow: card.handle === "" && card.userId !== ""
    signal qrRequested()
    visible: hasBio || hasTrack || hasHandle || hasQrRow
    bottomPadding: 12

    Rectangle {
        width: root.width
        height: rows.implicitHeight
        radius: 16
        color: root.t.cardBg
        border.color: root.t.border
        Column {
            id: rows
            width: parent.width
            ProfileInfoRow {
                objectName: "bioRow"
                width: parent.width
                visible: root.hasBio
                icon: "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18Zm0 8v5m0-8v.5"
                title: root.card.bio
                titleLines: 12
                caption: ViewEnv.tr("О себе", ViewEnv.localeRev)
            }
            // The pinned track with its play button; on the own profile also pinning and removal.
            Item {
                objectName: "trackRow"
                width: parent.width
                visible: root.hasTrack
                height: visible ? Math.max(56, music.implicitHeight + 12) : 0
                Rectangle {
                    visible: root.hasBio
                    width: parent.width
                    height: 1
                    color: root.t.border
                }
                ProfileMusicBar {
                    id: music
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    app: root.app
                    editable: root.card.own
                    url: root.card.trackUrl
                    title: root.card.trackTitle
                }
            }
            ProfileInfoRow {
                objectName: "handleRow"
                width: parent.width
                visible: root.hasHandle
                divider: root.hasBio || root.hasTrack
                icon: "M16 12a4 4 0 1 1-8 0 4 4 0 0 1 8 0Zm0 0v1.5a2.5 2.5 0 0 0 5 0V12a9 9 0 1 0-4 7.5"
                title: "@" + root.card.handle.replace(/^@+/, "")
                caption: ViewEnv.tr("Имя пользователя", ViewEnv.localeRev)
                showQr: root.card.userId !== ""
                tappable: true
                onTapped: root.app.profile.copyProfileLink(root.card.handle)
                onQrTapped: root.qrRequested()
            }
            ProfileInfoRow {
                objectName: "qrRow"
                width: parent.width
                visible: root.hasQrRow
                divider: root.hasBio || root.hasTrack
                icon: "M4 4h6v6H4V4Zm10 0h6v6h-6V4ZM4 14h6v6H4v-6Zm10 0h2v2h-2v-2Zm4 4h2v2h-2v-2Z"
                title: ViewEnv.tr("QR-код профиля", ViewEnv.localeRev)
                caption: ViewEnv.tr("Показать QR-код", ViewEnv.localeRev)
                showQr: true
                onQrTapped: root.qrRequested()
            }
        }
    }
}
