import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// A chat of the pre-search surface; recent ones carry a remove cross.
Rectangle {
    id: row
    property SidebarModel sidebar: SidebarModel {}
    property var entry: ({
            "chatId": "",
            "name": "",
            "gradient": "",
            "initials": "",
            "photo": ""
        })
    property bool removable: false

    objectName: "surfaceRow_" + entry.chatId
    height: 48
    radius: 14
    color: area.containsMouse ? nav.hover : "transparent"

    NavColors {
        id: nav
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.sidebar.openFromSurface(row.entry.chatId)
    }
    GradAvatar {
        id: avatar
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        diameter: 34
        initialsSize: 12.5
        gradient: row.entry.gradient
        initials: row.entry.initials
        photo: row.entry.photo
    }
    Text {
        x: avatar.x + avatar.width + 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - (remove.visible ? remove.width + 9 : 9)
        text: row.entry.name
        textFormat: Text.PlainText
        font: Style.ts(12.5, 500)
        color: nav.fg
        elide: Text.ElideRight
    }
    HoverButton {
        id: remove
        objectName: "removeRecent"
        visible: row.removable
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        width: 25
        height: 25
        radius: 12.5
        hoverColor: nav.hover
        onTapped: AppEnv.appState.search.removeRecent(row.entry.chatId)
        SvgIcon {
            width: 13
            height: 13
            size: 13
            path: "M18 6 6 18M6 6l12 12"
            color: nav.icon
            strokeWidth: 1.8
        }
    }
}
