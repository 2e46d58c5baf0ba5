import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// A folder's context menu: a full-window layer; a tap outside the panel closes it.
Item {
    id: root
    property string folderId: ""
    property point anchor
    signal closeRequested()
    signal editRequested()
    signal addChatsRequested()
    signal manageRequested()

    property real opening: 0
    property real growth: 0

    MobileFolderMenuModel {
        id: menu
        app: AppEnv.appState
        folderId: root.folderId
        onEditRequested: root.editRequested()
        onAddChatsRequested: root.addChatsRequested()
        onManageRequested: root.manageRequested()
        onCloseRequested: root.closeRequested()
    }

    NumberAnimation on opening { from: 0; to: 1; duration: ViewEnv.reduceMotion ? 0 : 180 }
    NumberAnimation on growth { from: 0; to: 1; duration: ViewEnv.reduceMotion ? 0 : 180; easing.type: Easing.OutBack }

    MouseArea {
        objectName: "folderMenuCatcher"
        anchors.fill: parent
        onClicked: root.closeRequested()
    }

    MGlass {
        id: panel
        objectName: "folderMenuPanel"
        readonly property point origin: menu.origin(root.anchor, root.width, root.height)
        x: origin.x
        y: origin.y
        width: 250
        height: column.implicitHeight + 12
        radius: 16
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        opacity: root.opening
        transform: Scale { xScale: root.growth; yScale: root.growth }

        MouseArea { anchors.fill: parent } // taps on the panel stay on it

        Column {
            id: column
            x: 6
            y: 6
            width: parent.width - 12
            Repeater {
                model: menu.entries
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: column.width
                    Item {
                        visible: entry.modelData.separatorAbove
                        width: parent.width
                        height: 11
                        Rectangle {
                            x: 8
                            width: parent.width - 16
                            y: 5
                            height: 1
                            color: ViewEnv.tokens.border
                        }
                    }
                    TapFill {
                        objectName: "folderMenuEntry_" + entry.index
                        width: parent.width
                        height: 44
                        radius: 12
                        padding: 0
                        pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                        onTapped: menu.activate(entry.index)
                        Row {
                            x: 12
                            height: 44
                            spacing: 14
                            SvgIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                height: 20
                                size: 20
                                path: entry.modelData.icon
                                strokeWidth: 1.7
                                color: entry.modelData.danger ? "#FF6B7E" : ViewEnv.tokens.text
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: ViewEnv.tr(entry.modelData.label, ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                font: Style.mts(15, 500)
                                color: entry.modelData.danger ? "#FF6B7E" : ViewEnv.tokens.text
                            }
                        }
                    }
                }
            }
        }
    }
}
