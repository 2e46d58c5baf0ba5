import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The side panel "Участники": one row per participant of the room and a row to invite more people. It changes
// only what the local user hears and sees; volumes chosen here are reported to be remembered.
Rectangle {
    id: root
    property var room: null
    property var callPalette: null
    property real maxHeight: 600
    readonly property alias participants: rows
    readonly property color accent: root.callPalette ? root.callPalette.accent : "#A28CFF"
    signal closeRequested()
    signal inviteRequested()
    signal moreRequested(string identity, point globalPos)
    signal volumeChosen(string identity, real volume)

    objectName: "participantsPanel"
    width: 288
    height: Math.min(root.maxHeight, header.height + list.contentHeight + inviteRow.height + 1)
    radius: 16
    color: "#131318"
    border.width: 1
    border.color: "#26262F"
    clip: true

    // While open it has the keys: Tab goes round its own controls, Escape closes it and the keys go back where
    // they were.
    Keys.onEscapePressed: root.closeRequested()
    InputSink {
        objectName: "participantsSink"
    }

    CallParticipantsModel {
        id: rows
        room: root.room
        onVolumeChosen: (identity, volume) => root.volumeChosen(identity, volume)
    }

    Item {
        id: header
        width: parent.width
        height: 44
        SvgIcon {
            id: peopleIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            size: 16; width: 16; height: 16
            viewBox: "0 0 24 24"
            strokeWidth: 1.8
            color: "#C8C8D2"
            path: "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8M22 21v-2a4 4 0 0 0-3-3.87M16 3.13a4 4 0 0 1 0 7.75"
        }
        Text {
            x: peopleIcon.x + peopleIcon.width + 8
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            color: "#F1F1F5"
            font: Style.ts(13.5, 600)
            text: ViewEnv.tr("Участники", ViewEnv.localeRev)
        }
        Text {
            objectName: "participantsCount"
            anchors.right: closeBox.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            color: "#8E8E9C"
            font: Style.ts(12)
            text: String(rows.count)
        }
        Item {
            id: closeBox
            objectName: "participantsClose"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            SvgIcon {
                anchors.centerIn: parent
                size: 14; width: 14; height: 14
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: "#8E8E9C"
                path: "M18 6 6 18M6 6l12 12"
            }
            ControlArea {
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.closeRequested()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#22222A"
        }
    }
    ListView {
        id: list
        objectName: "participantsList"
        y: header.height
        width: parent.width
        height: Math.max(0, root.height - header.height - inviteRow.height - 1)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: rows
        // One Tab stop: Up and Down walk the rows.
        property int currentRow: 0
        delegate: ParticipantRow {
            width: list.width
            rowsView: list
            panelModel: rows
            callPalette: root.callPalette
            onMoreRequested: (identity, pos) => root.moreRequested(identity, pos)
        }
    }
    Rectangle {
        y: list.y + list.height
        width: parent.width
        height: 1
        color: "#22222A"
    }
    HoverButton {
        id: inviteRow
        objectName: "participantsInvite"
        y: list.y + list.height + 1
        width: parent.width
        height: 48
        hoverColor: "#1E1E26"
        padding: 0
        onTapped: root.inviteRequested()
        Rectangle {
            id: inviteIcon
            x: 12
            y: 9
            width: 30
            height: 30
            radius: 10
            color: root.callPalette ? root.callPalette.accentSoft : "#297C5CFF"
            SvgIcon {
                anchors.centerIn: parent
                size: 15; width: 15; height: 15
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: root.accent
                path: "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8M19 8v6M22 11h-6"
            }
        }
        Text {
            x: inviteIcon.x + inviteIcon.width + 10
            anchors.verticalCenter: inviteIcon.verticalCenter
            textFormat: Text.PlainText
            color: "#F1F1F5"
            font: Style.ts(13, 600)
            text: ViewEnv.tr("Добавить участников", ViewEnv.localeRev)
        }
    }
}
