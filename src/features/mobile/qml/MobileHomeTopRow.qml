import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// The home's floating top row: the menu circle, the quick-filter chips (or the archive capsule while the
// archive shows) and the compose circle with its menu.
Item {
    id: root
    property MobileHomeList list: null
    readonly property var app: AppEnv.appState
    property bool menuOpen: false
    property real menuY: 0
    signal menuTapped()

    height: 44

    GlassCircle {
        objectName: "homeMenuButton"
        accessibleName: ViewEnv.tr("Меню", ViewEnv.localeRev)
        y: 1
        diameter: 42
        icon: "M4 7h16M4 12h16M4 17h16"
        onTapped: root.menuTapped()
    }
    GlassCapsule {
        objectName: "homeFilters"
        x: 51
        y: 2
        width: root.width - 102
        capsuleHeight: 40
        radius: 20
        ListView {
            anchors.fill: parent
            anchors.margins: 4
            visible: root.list !== null && !root.list.archiveView
            orientation: ListView.Horizontal
            spacing: 2
            clip: true
            model: root.list ? root.list.chips : []
            delegate: Rectangle {
                required property var modelData
                objectName: "chip_" + modelData.key
                width: label.implicitWidth + 28
                height: 32
                radius: 14
                color: modelData.chosen ? ViewEnv.tokens.accent : "transparent"
                Behavior on color { ColorAnimation { duration: 150 } }
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: parent.modelData.label
                    textFormat: Text.PlainText
                    color: parent.modelData.chosen ? "white" : ViewEnv.tokens.dim
                    font: Style.mts(13, parent.modelData.chosen ? 700 : 500)
                }
                ControlArea {
                    accessibleRole: Accessible.PageTab
                    selected: root.list.quickFilter === parent.modelData.key
                    anchors.fill: parent
                    onClicked: root.list.quickFilter = parent.modelData.key
                }
            }
        }
        // The archive capsule: back to the chats.
        Item {
            objectName: "homeArchiveCapsule"
            anchors.fill: parent
            visible: root.list !== null && root.list.archiveView
            SvgIcon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                size: 18
                path: "M15 18l-6-6 6-6"
                color: ViewEnv.tokens.text
                strokeWidth: 2
            }
            Text {
                x: 36
                anchors.verticalCenter: parent.verticalCenter
                text: ViewEnv.tr("Архив", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.text
                font: Style.mts(15, 700)
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: root.list ? String(root.list.archivedCount) : ""
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
                font: Style.mts(13)
            }
            ControlArea {
                anchors.fill: parent
                onClicked: root.app.folders.toggleArchivedView()
            }
        }
    }
    GlassCircle {
        id: compose
        objectName: "homeComposeButton"
        accessibleName: ViewEnv.tr("Написать", ViewEnv.localeRev)
        x: root.width - width
        y: 1
        diameter: 42
        icon: "M12 20h9M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4Z"
        onTapped: { root.menuY = mapToItem(null, 0, height + 8).y; root.menuOpen = !root.menuOpen }
    }
    // The compose menu under its button; a tap outside closes it.
    Item {
        parent: root.Window.contentItem ? root.Window.contentItem : root
        anchors.fill: parent
        visible: root.menuOpen
        z: 1000
        MouseArea {
            anchors.fill: parent
            onClicked: root.menuOpen = false
        }
        Rectangle {
            objectName: "homeComposeMenu"
            x: parent.width - width - 12
            y: root.menuY
            width: 220
            height: entries.height
            radius: 14
            color: ViewEnv.tokens.panelStrong
            border.width: 1
            border.color: ViewEnv.tokens.border
            Column {
                id: entries
                width: parent.width
                Repeater {
                    model: [{ method: "openCompose", label: "Поиск человека" },
                        { method: "openNewGroup", label: "Создать группу" },
                        { method: "openNewChannel", label: "Создать канал" }]
                    TapFill {
                        id: entry
                        required property var modelData
                        objectName: "compose_" + modelData.method
                        width: 220
                        height: 44
                        pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                        radius: 14
                        padding: 0
                        onTapped: { root.menuOpen = false; root.app.nav[entry.modelData.method]() }
                        Text {
                            x: 14
                            y: 12
                            text: ViewEnv.tr(entry.modelData.label, ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            color: ViewEnv.tokens.text
                            font: Style.mts(15)
                        }
                    }
                }
            }
        }
    }
}
