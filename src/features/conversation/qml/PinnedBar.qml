import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The open chat's pinned message under the header: a tap jumps to it, the cross hides the bar until another
// message is pinned.
Item {
    id: bar
    readonly property var app: AppEnv.appState
    property real inset: 14
    // What scrolls behind the bar, blurred under its plate, and where the bar sits in it.
    property Item backdrop: null
    property point backdropOffset: Qt.point(0, 0)
    // What the backdrop stands on, when it has no ground of its own.
    property color backdropGround: "transparent"

    objectName: "pinnedBar"
    visible: app !== null && app.tags.hasPinned
    height: visible ? plate.height + 6 : 0
    Item {
        id: plate
        readonly property real radius: 14
        x: bar.inset
        y: 2
        width: bar.width - 2 * bar.inset
        height: 46
        LiveBackdropBlur {
            anchors.fill: parent
            // Taken only while the bar shows: a source item is drawn into a texture for as long as it is taken.
            backdrop: bar.visible ? bar.backdrop : null
            at: Qt.point(bar.backdropOffset.x + plate.x, bar.backdropOffset.y + plate.y)
            radius: plate.radius
            ground: bar.backdropGround
        }
        Rectangle {
            objectName: "pinnedPlate"
            anchors.fill: parent
            radius: plate.radius
            color: ViewEnv.tokens.glassPlate
            border.color: ViewEnv.tokens.border
        }
        ControlArea {
            objectName: "pinnedJump"
            anchors.fill: parent
            anchors.rightMargin: 42
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.app.jumps.jumpToPinned()
        }
        SvgIcon {
            id: pinIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            size: 15
            path: "M12 17v5M9 3h6l-1 6 3 3v2H7v-2l3-3Z"
            color: ViewEnv.tokens.accentText
            strokeWidth: 1.8
        }
        Column {
            x: pinIcon.x + pinIcon.width + 11
            anchors.verticalCenter: parent.verticalCenter
            width: plate.width - x - 42
            Text {
                text: ViewEnv.tr("Закреплённое сообщение", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.accentText
                font: Style.ts(11.5, 700)
            }
            Text {
                objectName: "pinnedLine"
                width: parent.width
                text: bar.app ? bar.app.tags.pinnedLine : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: ViewEnv.tokens.dim
                font: Style.ts(12)
            }
        }
        Rectangle {
            objectName: "pinnedClose"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            radius: 9
            color: closeArea.containsMouse ? ViewEnv.tokens.hover : "transparent"
            SvgIcon {
                anchors.centerIn: parent
                width: 13
                height: 13
                size: 13
                path: "M18 6 6 18M6 6l12 12"
                color: ViewEnv.tokens.dim
                strokeWidth: 2
            }
            ControlArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                onClicked: bar.app.tags.dismissPinnedBar()
            }
        }
    }
}
