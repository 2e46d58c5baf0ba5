import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Drawer

// The slide-in side drawer: a scrim and a glass panel with the user's card, the destinations, night mode and
// the footer. It shows itself while the drawer is open and takes no taps while closing.
Item {
    id: root
    readonly property bool open: AppEnv.appState !== null && AppEnv.appState.nav.drawerOpen
    property real progress: open ? 1 : 0
    readonly property real gap: ViewEnv.tokens.gapDrawer
    // False where the window's layout has a drawer of its own.
    property bool available: true
    property bool made: false

    visible: available && progress > 0
    enabled: open
    onVisibleChanged: if (visible) made = true

    Behavior on progress {
        NumberAnimation { duration: 280; easing.type: root.open ? Easing.OutCubic : Easing.InCubic }
    }

    Rectangle {
        objectName: "drawerScrim"
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        opacity: root.progress
        InputSink {
            screen: root
            onClicked: AppEnv.appState.nav.closeDrawer()
        }
    }
    // Made when the drawer first opens: closed, it is hidden, and hidden items still build their texts.
    Loader {
        active: root.made
        sourceComponent: GlassPanel {
            id: panel
            objectName: "drawerPanel"
            width: 294
            x: root.gap - 1.1 * width * (1 - root.progress)
            y: root.gap + 34
            height: root.height - y - root.gap
            fill: ViewEnv.tokens.panelStrong
            radius: ViewEnv.tokens.drawerRad
            borderColor: ViewEnv.tokens.border
            leftPadding: 12
            topPadding: 16
            rightPadding: 12
            bottomPadding: 14

            MouseArea {
                anchors.fill: parent // taps on the panel never reach the scrim
            }
            Column {
                id: top
                width: parent.width
                spacing: 8
                HoverButton {
                    objectName: "drawerProfileCard"
                    width: parent.width
                    height: 66
                    hoverColor: ViewEnv.tokens.hover
                    radius: 12
                    padding: 4
                    onTapped: DrawerModel.activate("profile")
                    Row {
                        readonly property var own: AppEnv.appState ? AppEnv.appState.ownProfile : null
                        spacing: 12
                        GradAvatar {
                            objectName: "drawerOwnAvatar"
                            diameter: 56
                            initialsSize: 18
                            initials: parent.own ? parent.own.initials : DrawerModel.ownInitials
                            gradient: parent.own ? parent.own.av : DrawerModel.ownGradient
                            photo: parent.own ? parent.own.avatarUrl : ""
                            photoVersion: parent.own ? parent.own.photoVersion : 0
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Row {
                                spacing: 5
                                Text {
                                    objectName: "drawerOwnName"
                                    readonly property var own: AppEnv.appState ? AppEnv.appState.ownProfile : null
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: own && own.name !== "" ? own.name : DrawerModel.ownName
                                    textFormat: Text.PlainText
                                    color: ViewEnv.tokens.text
                                    font: Style.ts(16, 700)
                                    elide: Text.ElideRight
                                    width: Math.min(implicitWidth, 190 - (ownBadge.visible ? ownBadge.width + 5 : 0))
                                }
                                VerifiedBadge {
                                    id: ownBadge
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: own !== null && own.verified
                                    readonly property var own: AppEnv.appState ? AppEnv.appState.ownProfile : null
                                    size: 15
                                }
                            }
                            Text {
                                objectName: "drawerOwnHandle"
                                readonly property var own: AppEnv.appState ? AppEnv.appState.ownProfile : null
                                visible: text !== ""
                                text: own ? own.user : ""
                                textFormat: Text.PlainText
                                color: ViewEnv.tokens.accentText
                                font: Style.ts(12)
                                elide: Text.ElideRight
                                width: 190
                            }
                        }
                    }
                }
                Repeater {
                    model: DrawerModel.entries
                    DrawerMenuItem {
                        required property var modelData
                        objectName: "drawerEntry_" + modelData.key
                        icon: modelData.icon
                        label: modelData.label
                        onTapped: DrawerModel.activate(modelData.key)
                    }
                }
            }
            Column {
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 0
                Rectangle {
                    x: 4
                    width: parent.width - 8
                    height: 1
                    color: ViewEnv.tokens.border
                }
                Item { width: 1; height: 8 }
                Item {
                    width: parent.width
                    height: 32
                    SvgIcon {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 17
                        height: 17
                        size: 17
                        path: "M21 12.79A9 9 0 1 1 11.21 3 7 7 0 0 0 21 12.79Z"
                        color: ViewEnv.tokens.dim
                        strokeWidth: 1.8
                    }
                    Text {
                        x: 38
                        anchors.verticalCenter: parent.verticalCenter
                        text: ViewEnv.tr("Ночной режим", ViewEnv.localeRev)
                        color: ViewEnv.tokens.text
                        font: Style.ts(13.5, 500)
                    }
                    DrawerToggle {
                        objectName: "nightToggle"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        value: ViewEnv.themeDarkness
                        onTapped: AppEnv.appState.settings.toggleTheme()
                    }
                }
                Item { width: 1; height: 10 }
                Row {
                    x: 6
                    Text {
                        text: DrawerModel.footer
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.faint
                        font: Style.ts(11)
                    }
                    Text {
                        objectName: "drawerAbout"
                        text: ViewEnv.tr("О программе", ViewEnv.localeRev)
                        color: ViewEnv.tokens.accentText
                        font: Style.ts(11)
                        ControlArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: DrawerModel.activate("about")
                        }
                    }
                }
            }
        }
    }
}
