import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The strip at the top of an open chat while that chat's call runs in the call window: state and running
// time, the count and first avatars of the participants, and "Открыть" that brings the call window forward.
// Takes no room when there is nothing to show.
Item {
    id: root
    property var calls: null
    property string chatId: ""
    property var callPalette: ownPalette
    readonly property alias plate: plateModel
    readonly property var tokens: ViewEnv.tokens

    objectName: "callPlate"
    visible: plateModel.shown
    height: plateModel.shown ? 56 : 0

    CallPlateModel {
        id: plateModel
        calls: root.calls
        chatId: root.chatId
    }
    CallPalette {
        id: ownPalette
        brand: root.tokens.accent
    }
    Rectangle {
        id: card
        x: 10
        y: 5
        width: root.width - 20
        height: 46
        radius: 12
        color: root.tokens.cardBg
        border.width: 1
        border.color: root.tokens.border

        Rectangle {
            id: badge
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            radius: 9
            color: root.tokens.accentSoft
            SvgIcon {
                anchors.centerIn: parent
                size: 15; width: 15; height: 15
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: root.tokens.accentText
                path: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2"
            }
        }
        Column {
            x: badge.x + badge.width + 10
            width: stack.x - x - 10
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "callPlateState"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: root.tokens.text
                font: Style.ts(12.5, 600)
                text: plateModel.stateText
            }
            Text {
                objectName: "callPlateCount"
                visible: plateModel.countText !== ""
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: root.tokens.faint
                font: Style.ts(11)
                text: plateModel.countText
            }
        }
        Item {
            id: stack
            objectName: "callPlateAvatars"
            anchors.right: join.left
            anchors.rightMargin: plateModel.stackWidth > 0 ? 10 : 0
            anchors.verticalCenter: parent.verticalCenter
            width: plateModel.stackWidth
            height: plateModel.stackWidth > 0 ? 22 : 0
            Repeater {
                model: plateModel.avatars
                delegate: Rectangle {
                    id: ring
                    required property var modelData
                    required property int index
                    x: 13 * ring.index
                    width: 22
                    height: 22
                    radius: 11
                    color: root.tokens.cardBg
                    GradAvatar {
                        x: 2
                        y: 2
                        diameter: 18
                        initialsSize: 7
                        gradient: ring.modelData.gradient
                        initials: ring.modelData.initials
                    }
                }
            }
        }
        Rectangle {
            id: join
            objectName: "callPlateOpen"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: joinText.implicitWidth + 24
            height: 30
            radius: 9
            color: joinArea.containsMouse ? Qt.tint(root.callPalette.brand, "#24FFFFFF") : root.callPalette.brand
            Behavior on color { ColorAnimation { duration: 140 } }
            Text {
                id: joinText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                color: root.callPalette.onBrand
                font: Style.ts(12, 700)
                text: ViewEnv.tr("Открыть", ViewEnv.localeRev)
            }
            ControlArea {
                id: joinArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: plateModel.open()
            }
        }
    }
}
