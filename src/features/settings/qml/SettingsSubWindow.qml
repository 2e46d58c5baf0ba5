import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The small settings dialog over a scrim: connections, storage, blocked users or folders, by page name.
Item {
    id: root
    readonly property var settings: AppEnv.appState.settings
    readonly property string page: settings.settingsSub
    readonly property var titles: ({connections: "Подключения", storage: "Данные и хранилище",
                                    blocked: "Заблокированные", folders: "Папки с чатами"})
    SettingsPages {
        id: pageData
        app: AppEnv.appState
    }
    Rectangle {
        objectName: "subScrim"
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: root
            onClicked: root.settings.closeSettingsSub()
        }
    }
    GlassPanel {
        objectName: "subPanel"
        anchors.centerIn: parent
        width: Math.min(480, root.width)
        height: Math.min(root.height * 0.86, header.height + (body.item ? body.item.implicitHeight : 0))
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        radius: 22
        shadow: true
        clip: true
        MouseArea { anchors.fill: parent } // taps inside the panel do nothing
        Item {
            id: header
            width: parent.width
            height: 56
            HoverButton {
                objectName: "subBack"
                accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                radius: 17
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.settings.closeSettingsSub()
                SvgIcon {
                    width: 18
                    height: 18
                    path: "M19 12H5M12 19l-7-7 7-7"
                    color: ViewEnv.tokens.text
                }
            }
            Text {
                objectName: "subTitle"
                x: 54
                width: parent.width - 108
                anchors.verticalCenter: parent.verticalCenter
                text: root.titles[root.page] !== undefined ? ViewEnv.tr(root.titles[root.page], ViewEnv.localeRev) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.bold: true
                color: ViewEnv.tokens.text
            }
            HoverButton {
                objectName: "subClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                radius: 17
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.settings.closeSettingsSub()
                SvgIcon {
                    width: 18
                    height: 18
                    path: "M6 6l12 12M18 6L6 18"
                    color: ViewEnv.tokens.dim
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
            height: parent.height - header.height
            contentHeight: body.item ? body.item.implicitHeight : 0
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Loader {
                id: body
                objectName: "subPage_" + root.page
                x: 16
                width: parent.width - 32
                sourceComponent: {
                    switch (root.page) {
                    case "connections": return connectionsPage
                    case "storage": return storagePage
                    case "blocked": return blockedPage
                    case "folders": return foldersPage
                    default: return null
                    }
                }
            }
        }
    }
    Component { id: connectionsPage; ConnectionsPage { pages: pageData } }
    Component { id: storagePage; StoragePage {} }
    Component { id: blockedPage; BlockedPage { pages: pageData } }
    Component { id: foldersPage; FoldersPage { pages: pageData } }
}
