import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Drawer
import Zelmor.Features.Mobile

// The side drawer of the narrow layout: a dimmed window and a panel sliding in from the left with the
// signed-in account and the menu. The entries follow the account's rights and lists as they change.
Item {
    id: root
    property real progress: 0
    property MobileShellState shellState: null
    readonly property var app: AppEnv.appState
    readonly property var own: app ? app.ownProfile : null
    readonly property real eased: 1 - Math.pow(1 - Math.max(0, Math.min(1, progress)), 3)
    signal closeRequested()
    signal profileRequested()
    signal settingsRequested()
    signal savedRequested()
    signal foldersRequested()

    MobileDrawerEntries {
        id: entries
    }
    Rectangle {
        objectName: "drawerBackdrop"
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        opacity: root.progress
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }
    Rectangle {
        id: panel
        objectName: "mobileDrawerPanel"
        width: 300
        height: root.height
        x: -width * (1 - root.eased)
        color: ViewEnv.tokens.panelStrong
        MouseArea {
            anchors.fill: parent // taps on the panel never reach the backdrop
        }
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: ViewEnv.tokens.border
        }
        Item {
            id: header
            width: parent.width
            height: 16 + 60 + 16
            GradAvatar {
                x: 18
                y: 16
                diameter: 60
                initialsSize: 19
                gradient: root.own ? root.own.av : ""
                initials: root.own ? root.own.initials : ""
                photo: root.own ? root.own.avatarUrl : ""
            }
            Column {
                x: 18 + 60 + 12
                width: parent.width - x - 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Row {
                    spacing: 5
                    Text {
                        objectName: "drawerName"
                        width: Math.min(implicitWidth, header.width - 90 - 18 - 20)
                        text: root.own ? root.own.name : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: ViewEnv.tokens.text
                        font: Style.mts(17, 700)
                    }
                    VerifiedBadge {
                        objectName: "drawerVerified"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.own !== null && root.own.verified
                        size: 15
                    }
                }
                Text {
                    objectName: "drawerHandle"
                    width: parent.width
                    visible: root.own !== null && root.own.user !== ""
                    text: root.own ? "@" + Names.bareHandle(root.own.user) : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.dim
                    font: Style.mts(13)
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
        }
        Flickable {
            y: header.height
            width: parent.width
            height: parent.height - y
            contentHeight: menu.height + 24
            clip: true
            Column {
                id: menu
                x: 12
                y: 12
                width: parent.width - 24
                Repeater {
                    model: entries.entries(DrawerModel.canOpenStaffQueue || DrawerModel.isStaffAdmin,
                                           DrawerModel.isStaffAdmin, DrawerModel.hasMyReports, DrawerModel.hasMyNotices)
                    TapFill {
                        id: item
                        required property var modelData
                        objectName: "mobileDrawerEntry_" + modelData.key
                        width: menu.width
                        height: 46
                        radius: 13
                        padding: 0
                        pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                        onTapped: if (root.shellState === null || !root.shellState.activateDrawerEntry(item.modelData.key)) DrawerModel.activate(item.modelData.key)
                        SvgIcon {
                            x: 12
                            y: 13
                            width: 20
                            height: 20
                            size: 20
                            path: item.modelData.icon
                            color: ViewEnv.tokens.dim
                            strokeWidth: 1.8
                        }
                        Text {
                            x: 12 + 20 + 15
                            y: 13
                            width: menu.width - x - 12
                            text: item.modelData.label
                            textFormat: Text.PlainText
                            color: ViewEnv.tokens.text
                            font: Style.mts(15, 500)
                        }
                    }
                }
            }
        }
    }
}
