import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// The chat-list column: a floating glass top panel (drawer, search, compose, chips) over the list, or a
// narrow column of icon buttons over the list when the column is compact.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property bool compact: model.isCompact(width)
    // The list starts under the floating panel: its measured height plus 12, or 92 until it is measured.
    readonly property real topInset: top.height > 0 ? top.height + 12 : 92

    SidebarModel {
        id: model
        app: root.app
    }
    NavColors {
        id: nav
    }
    ChatListBody {
        objectName: "chatListBody"
        anchors.fill: parent
        anchors.topMargin: root.compact ? compactBar.height : 0
        sidebar: model
        compact: root.compact
        topInset: root.compact ? 0 : root.topInset
    }
    Column {
        id: compactBar
        objectName: "compactTopBar"
        visible: root.compact
        width: root.width
        topPadding: 12
        bottomPadding: 8
        spacing: 6
        NavIconButton {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.app !== null && !root.app.folders.hasCustomFolders
            accessibleName: ViewEnv.tr("Меню", ViewEnv.localeRev)
            path: "M4 7h16M4 12h16M4 17h16"
            onTapped: root.app.nav.openDrawer()
        }
        NavIconButton {
            objectName: "compactSearch"
            accessibleName: ViewEnv.tr("Поиск", ViewEnv.localeRev)
            anchors.horizontalCenter: parent.horizontalCenter
            path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.3-4.3"
            onTapped: root.app.preferences.sidebarWidth = 332
        }
        UpdateBanner {
            width: parent.width
        }
        PushPromptBanner {
            objectName: "compactPushPrompt"
        }
    }
    LiquidGlass {
        id: top
        objectName: "sidebarTopPanel"
        visible: !root.compact
        x: 8
        y: 8
        width: root.width - 16
        height: topColumn.implicitHeight + 16
        radius: 24
        blurSigma: 30
        fillOpacity: 0.07
        shadow: true
        Column {
            id: topColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 8
            Item {
                width: parent.width
                height: 32
                NavIconButton {
                    id: drawerButton
                    objectName: "menuButton"
                    accessibleName: ViewEnv.tr("Меню", ViewEnv.localeRev)
                    width: root.app !== null && root.app.folders.hasCustomFolders ? 0 : 32
                    clip: true
                    path: "M4 7h16M4 12h16M4 17h16"
                    onTapped: root.app.nav.openDrawer()
                    Behavior on width {
                        NumberAnimation {
                            duration: 220
                            easing.type: Easing.OutCubic
                        }
                    }
                }
                SearchField {
                    x: drawerButton.width + (drawerButton.width > 0 ? 6 : 0)
                    width: parent.width - x - 40
                    sidebar: model
                }
                LiquidGlass {
                    id: composeButton
                    objectName: "composeButton"
                    anchors.right: parent.right
                    width: 32
                    height: 32
                    radius: 16
                    blurSigma: 20
                    fillOpacity: 0.12
                    shadow: false
                    SvgIcon {
                        x: 8.5
                        y: 8.5
                        width: 15
                        height: 15
                        size: 15
                        path: "M12 20h9M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4z"
                        color: nav.fg
                        strokeWidth: 1.9
                    }
                    ControlArea {
                        accessibleName: ViewEnv.tr("Написать", ViewEnv.localeRev)
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: composeMenu.toggle(composeButton)
                    }
                }
            }
            FilterChips {
                sidebar: model
            }
            UpdateBanner {
                width: parent.width
            }
            PushPromptBanner {
                objectName: "widePushPrompt"
            }
        }
    }
    // Made on its first opening: the menu is a Popup, whose controls module loads only then.
    Loader {
        id: composeMenu
        property Item button: null
        active: false
        source: "ComposeMenu.qml"
        onLoaded: {
            item.sidebar = model
            item.openUnder(button)
        }
        function toggle(under) {
            if (!item) {
                button = under
                active = true
            } else if (item.opened) {
                item.close()
            } else {
                item.openUnder(under)
            }
        }
    }
}
