import QtQuick
import Zelmor.Widgets

// A recent search: avatar, name and status line, the unread pill and the remove cross.
Item {
    id: row
    required property var modelData
    signal opened(string chatId)
    signal removed(string chatId)

    objectName: "searchRecent_" + modelData.chatId
    height: 60

    // The row's content lies over the tap area and takes no taps; the cross takes its own.
    TapFill {
        anchors.fill: parent
        padding: 0
        pressedColor: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(28 / 255, 21 / 255, 50 / 255, 0.05)
        onTapped: row.opened(row.modelData.chatId)
    }

    GradAvatar {
        id: avatar
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        diameter: 44
        initialsSize: 16
        gradient: row.modelData.gradient
        initials: row.modelData.initials
        photo: row.modelData.photo
        glyph: row.modelData.saved ? "M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v14Z" : ""
    }
    Column {
        x: avatar.x + avatar.width + 12
        width: badge.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.modelData.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.mts(15, 500)
            color: ViewEnv.tokens.text
        }
        Text {
            objectName: "searchRecentStatus_" + row.modelData.chatId
            width: parent.width
            text: row.modelData.status
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.mts(13)
            color: row.modelData.online ? ViewEnv.tokens.online
                                        : (ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.48) : ViewEnv.tokens.dim)
        }
    }
    MobileSearchUnreadBadge {
        id: badge
        x: remove.x - width - (visible ? 8 : 0)
        anchors.verticalCenter: parent.verticalCenter
        visible: row.modelData.unread > 0
        count: row.modelData.unread
        muted: row.modelData.muted
        size: 19
    }
    PressScale {
        id: remove
        objectName: "searchRecentRemove_" + row.modelData.chatId
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        pressedScale: 1
        onTapped: row.removed(row.modelData.chatId)
        SvgIcon {
            anchors.centerIn: parent
            width: 14
            height: 14
            size: 14
            strokeWidth: 2
            path: "M18 6 6 18M6 6l12 12"
            color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.38) : ViewEnv.tokens.faint
        }
    }
}
