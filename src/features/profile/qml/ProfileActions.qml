import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Profile
import Zelmor.Features.Common

// Another person's actions: write, call, video; then report and block.
Column {
    id: root
    property var app: AppEnv.appState
    property ProfileCard card: ProfileCard {}
    readonly property var t: ViewEnv.tokens
    spacing: 10
    bottomPadding: 10

    // Thirds in whole pixels: at fractions the two renderers ended the buttons on different pixels.
    Row {
        spacing: 10
        ProfileActionButton {
            objectName: "writeButton"
            width: Math.floor((root.width - 20) / 3)
            primary: true
            label: ViewEnv.tr("Написать", ViewEnv.localeRev)
            icon: "M4 5h16v11H8l-4 4V5Z"
            onTapped: root.app.profile.messageProfileUser()
        }
        ProfileActionButton {
            objectName: "callButton"
            width: Math.floor((root.width - 20) / 3)
            label: ViewEnv.tr("Позвонить", ViewEnv.localeRev)
            icon: "M5 4h4l2 5-3 2a11 11 0 0 0 5 5l2-3 5 2v4a2 2 0 0 1-2 2A17 17 0 0 1 3 6a2 2 0 0 1 2-2Z"
            onTapped: ProfileCalls.callProfileUser(root.app, false)
        }
        ProfileActionButton {
            objectName: "videoButton"
            width: Math.floor((root.width - 20) / 3)
            label: ViewEnv.tr("Видео", ViewEnv.localeRev)
            icon: "M3 7h12v10H3V7Zm12 4 6-4v10l-6-4"
            onTapped: ProfileCalls.callProfileUser(root.app, true)
        }
    }
    ProfileWideButton {
        objectName: "reportRow"
        width: root.width
        visible: root.card.userId !== ""
        label: ViewEnv.tr("Пожаловаться", ViewEnv.localeRev)
        labelColor: root.t.text
        onTapped: root.app.replies.openUserReport(root.card.userId, root.card.name)
    }
    ProfileWideButton {
        objectName: "blockRow"
        width: root.width
        visible: root.card.userId !== ""
        icon: "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18ZM5.6 5.6l12.8 12.8"
        label: root.card.blocked ? ViewEnv.tr("Разблокировать", ViewEnv.localeRev)
                                 : ViewEnv.tr("Заблокировать", ViewEnv.localeRev)
        labelColor: "#FF6B7E"
        onTapped: root.card.blocked ? root.app.blocks.unblockUser(root.card.userId)
                                    : root.app.blocks.blockUser(root.card.userId)
    }
}
