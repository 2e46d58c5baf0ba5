import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// The folder strip over the chat list: one tab per folder with its unread total, a lens under the selected one.
Item {
    id: root
    // Scene coordinates of the long press.
    signal openFolderMenu(string folderId, point anchor)

    implicitHeight: 58

    MobileFolderRows {
        id: rows
        app: AppEnv.appState
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: ViewEnv.tokens.border
    }

    Flickable {
        id: flick
        objectName: "folderStripScroll"
        anchors.fill: parent
        anchors.bottomMargin: 1
        contentWidth: plate.width + 16
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        MGlass {
            id: plate
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: tabs.width + 8
            height: tabs.height + 8
            radius: 20
            fill: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())

            Item {
                id: stack
                x: 4
                y: 4
                width: tabs.width
                height: tabs.height

                Rectangle {
                    id: lens
                    objectName: "folderLens"
                    // Empty until the selected tab has been laid out; then it follows that tab.
                    property bool placed: false
                    visible: placed
                    radius: 16
                    color: MobileTokens.mLensBg(ViewEnv.tokens)
                    border.width: 1
                    border.color: MobileTokens.mLensBord(ViewEnv.tokens)
                    Behavior on x { enabled: lens.placed && !ViewEnv.reduceMotion; NumberAnimation { duration: 400; easing.type: Easing.OutBack } }
                    Behavior on width { enabled: lens.placed && !ViewEnv.reduceMotion; NumberAnimation { duration: 400; easing.type: Easing.OutBack } }
                }

                Row {
                    id: tabs
                    Repeater {
                        model: rows
                        delegate: Item {
                            id: tab
                            required property string folderId
                            required property string name
                            required property int unread
                            required property bool selected
                            objectName: "folderTab_" + folderId
                            width: label.implicitWidth + (badge.visible ? 6 + badge.width : 0) + 32
                            height: 34

                            Binding {
                                when: tab.selected && tab.width > 0
                                target: lens
                                property: "x"
                                value: tab.x
                                restoreMode: Binding.RestoreNone
                            }
                            Binding {
                                when: tab.selected && tab.width > 0
                                target: lens
                                property: "width"
                                value: tab.width
                                restoreMode: Binding.RestoreNone
                            }
                            Binding {
                                when: tab.selected && tab.width > 0
                                target: lens
                                property: "height"
                                value: tab.height
                                restoreMode: Binding.RestoreNone
                            }
                            Binding {
                                when: tab.selected && tab.width > 0
                                target: lens
                                property: "placed"
                                value: true
                                restoreMode: Binding.RestoreNone
                            }

                            Row {
                                anchors.centerIn: parent
                                spacing: 6
                                Text {
                                    id: label
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tab.name
                                    textFormat: Text.PlainText
                                    font: Style.mts(14, 600)
                                    lineHeight: 1.2
                                    color: tab.selected ? (ViewEnv.dark ? "white" : ViewEnv.tokens.accentText)
                                                        : ViewEnv.tokens.dim
                                }
                                Rectangle {
                                    id: badge
                                    objectName: "folderBadge_" + tab.folderId
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: tab.unread > 0
                                    height: 18
                                    width: Math.max(18, count.implicitWidth + 10)
                                    radius: 9
                                    color: ViewEnv.tokens.accent
                                    Text {
                                        id: count
                                        anchors.centerIn: parent
                                        text: String(tab.unread)
                                        textFormat: Text.PlainText
                                        font: Style.mts(10.5, 700)
                                        color: "white"
                                    }
                                }
                            }
                            // A tab read as its name and unread count, selected while its folder shows.
                            ControlArea {
                                anchors.fill: parent
                                accessibleRole: Accessible.PageTab
                                selected: tab.selected
                                onClicked: rows.select(tab.folderId)
                                onPressAndHold: (mouse) => root.openFolderMenu(tab.folderId, tab.mapToItem(null, mouse.x, mouse.y))
                            }
                        }
                    }
                }
            }
        }
    }
}
