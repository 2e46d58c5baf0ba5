import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Mobile

// The floating bar at the bottom of the home: a glass capsule with the chats, servers and profile tabs and
// the lens gliding behind the chosen one, and a round button that opens the search; while search is open the
// capsule becomes the search field and the button a close cross.
Item {
    id: root
    property int currentTab: 0
    property bool searchOpen: false
    property string searchText: ""
    property MobileShellState shellState: null
    // The search morph: 0 closed .. 1 open; it settles exactly at either end.
    property real morph: searchOpen ? 1 : 0
    readonly property real m: Math.max(0, Math.min(1, morph))
    readonly property color activeColor: ViewEnv.dark ? "white" : ViewEnv.tokens.accent
    readonly property color inactiveColor: ViewEnv.tokens.dim
    // −1, 0 or 1 for the three tabs; any other tab sits at the first.
    readonly property int lensTarget: currentTab <= MobileShellState.Profile ? currentTab - 1 : -1
    signal tabTapped(int tab)
    signal searchQuery(string text)
    signal openSearch()
    signal closeSearch()

    implicitHeight: 60 + 18
    height: implicitHeight

    Behavior on morph {
        enabled: !ViewEnv.reduceMotion
        NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
    }
    Connections {
        target: root.shellState
        function onSearchFocusReleased() { field.focus = false }
    }
    onSearchOpenChanged: if (searchOpen) field.forceActiveFocus()

    LiquidGlass {
        id: capsule
        objectName: "tabCapsule"
        x: 14
        y: root.height - 18 - height
        width: root.width - 28 - 9 - 58
        height: 60 - 2 * root.m
        radius: 28 + root.m
        blurSigma: 30
        fillOpacity: root.searchOpen ? 0.5 : 0.09
        shadow: true

        // The tabs with their lens.
        Item {
            id: pill
            objectName: "tabPill"
            anchors.fill: parent
            anchors.margins: 5
            readonly property real a: Math.max(0, Math.min(1, 1 - 1.9 * root.m))
            visible: a > 0
            opacity: a
            scale: 0.94 + 0.06 * a
            enabled: !root.searchOpen
            property real lensPos: root.lensTarget
            Behavior on lensPos { SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.001 } }
            Rectangle {
                objectName: "tabLens"
                width: pill.width / 3
                height: 48
                anchors.verticalCenter: parent.verticalCenter
                x: (Math.max(-1, Math.min(1, pill.lensPos)) + 1) * pill.width / 3
                radius: 22
                color: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.3)
                border.width: Style.hairline(GraphicsInfo.api)
                border.color: "#33FFFFFF"
            }
            Row {
                anchors.fill: parent
                Repeater {
                    model: [
                        { tab: MobileShellState.Chats, label: "Чаты",
                          icon: "M21 11.5a8.38 8.38 0 0 1-.9 3.8 8.5 8.5 0 0 1-7.6 4.7 8.38 8.38 0 0 1-3.8-.9L3 21l1.9-5.7a8.38 8.38 0 0 1-.9-3.8 8.5 8.5 0 0 1 4.7-7.6 8.38 8.38 0 0 1 3.8-.9h.5a8.48 8.48 0 0 1 8 8v.5Z" },
                        { tab: MobileShellState.Servers, label: "Серверы",
                          icon: "M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z" },
                        { tab: MobileShellState.Profile, label: "Профиль",
                          icon: "M20 21v-2a4 4 0 0 0-4-4H8a4 4 0 0 0-4 4v2M12 3a4 4 0 1 1 0 8 4 4 0 0 1 0-8Z" }
                    ]
                    Item {
                        id: item
                        required property var modelData
                        readonly property bool active: root.currentTab === modelData.tab
                        objectName: "tab_" + modelData.tab
                        width: pill.width / 3
                        height: pill.height
                        Column {
                            anchors.centerIn: parent
                            spacing: 3
                            SvgIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 22
                                height: 22
                                size: 22
                                path: item.modelData.icon
                                color: item.active ? root.activeColor : root.inactiveColor
                                strokeWidth: item.active ? 2.1 : 1.8
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: ViewEnv.tr(item.modelData.label, ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                color: item.active ? root.activeColor : root.inactiveColor
                                font: Style.mts(10, 700)
                            }
                        }
                        ControlArea {
                            anchors.fill: parent
                            onClicked: root.tabTapped(item.modelData.tab)
                        }
                    }
                }
            }
        }
        // The search field.
        Item {
            objectName: "searchFieldBox"
            anchors.fill: parent
            readonly property real c: Math.max(0, Math.min(1, (root.m - 0.45) / 0.55))
            visible: root.searchOpen || root.m >= 0.004
            opacity: root.searchOpen ? 1 : c
            scale: root.searchOpen ? 1 : 0.94 + 0.06 * Math.max(c, 0.02)
            enabled: root.searchOpen
            SvgIcon {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                size: 18
                path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16ZM21 21l-4.35-4.35"
                color: ViewEnv.tokens.dim
                strokeWidth: 1.9
            }
            TextInput {
                id: field
                objectName: "searchField"
                x: 44
                width: parent.width - x - 16
                height: Math.max(40, implicitHeight)
                anchors.verticalCenter: parent.verticalCenter
                verticalAlignment: TextInput.AlignVCenter
                text: root.searchText
                color: ViewEnv.tokens.text
                selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.28)
                selectByMouse: true
                clip: true
                font: Style.mts(15)
                onTextEdited: root.searchQuery(text)
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text === ""
                    text: ViewEnv.tr("Поиск", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.faint
                    font: Style.mts(15)
                }
            }
        }
    }
    // The round search / close button.
    LiquidGlass {
        objectName: "searchButton"
        x: capsule.x + capsule.width + 9
        y: root.height - 18 - 58
        width: 58
        height: 58
        radius: 29
        blurSigma: 30
        fillOpacity: root.searchOpen ? 0.5 : 0.09
        shadow: true
        SvgIcon {
            anchors.centerIn: parent
            visible: root.m < 1
            width: 21
            height: 21
            size: 21
            rotation: 0.7 * root.m * 180 / Math.PI
            opacity: 1 - root.m
            path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16ZM21 21l-4.35-4.35"
            color: root.activeColor
            strokeWidth: 1.9
        }
        SvgIcon {
            anchors.centerIn: parent
            visible: root.m > 0
            width: 20
            height: 20
            size: 20
            rotation: -0.7 * (1 - root.m) * 180 / Math.PI
            opacity: root.m
            path: "M18 6 6 18M6 6l12 12"
            color: root.activeColor
            strokeWidth: 2
        }
        ControlArea {
            accessibleName: ViewEnv.tr("Поиск", ViewEnv.localeRev)
            anchors.fill: parent
            onClicked: root.searchOpen ? root.closeSearch() : root.openSearch()
        }
    }
}
