import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// A poll in a bubble: question, kind, the options to vote on or, once voted or closed, the shares as bars with
// their marks and voters; the add-option row; "Голосовать" of a multiple-choice poll, the links to add an
// option, retract the vote or close the poll, and the voter count.
Column {
    id: poll
    required property MediaTileView tile
    property color textColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint
    property bool out: false
    property bool adding: false
    readonly property color barColor: out ? "white" : ViewEnv.tokens.accent
    readonly property color trackColor: out ? "#33FFFFFF" : ViewEnv.tokens.border
    readonly property color linkColor: out ? textColor : ViewEnv.tokens.accentText

    objectName: "pollBubble"
    width: tile.blockWidth
    spacing: 6

    Text {
        width: parent.width
        text: poll.tile.pollQuestion
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: poll.textColor
        font: Style.ts(14, 700)
    }
    Text {
        objectName: "pollType"
        text: poll.tile.pollType
        textFormat: Text.PlainText
        color: poll.metaColor
        font: Style.ts(12)
    }
    Repeater {
        model: poll.tile.pollOptions
        delegate: Item {
            id: option
            required property var modelData
            required property int index
            objectName: "pollOption" + index
            width: poll.width
            height: Math.max(34, label.implicitHeight + (poll.tile.pollResults ? 16 : 8) + (voters.visible ? voters.implicitHeight + 4 : 0))
            Rectangle {
                objectName: "pollMarker" + option.index
                visible: !poll.tile.pollResults
                readonly property bool selected: option.modelData.selected
                anchors.verticalCenter: parent.verticalCenter
                width: 19
                height: 19
                radius: poll.tile.pollMultiple ? 5 : 9.5
                color: selected ? poll.textColor : "transparent"
                border.width: 1.6
                border.color: selected ? poll.textColor : Qt.rgba(poll.metaColor.r, poll.metaColor.g, poll.metaColor.b, poll.metaColor.a * 0.6)
                SvgIcon { visible: parent.selected; anchors.centerIn: parent; path: "M20 6 9 17l-5-5"; size: 12; width: 12; height: 12; strokeWidth: 3; color: poll.out ? "#5C8CFF" : "white" }
            }
            Text {
                visible: poll.tile.pollResults
                y: 4
                width: 34
                text: option.modelData.percent + "%"
                textFormat: Text.PlainText
                color: poll.textColor
                font: Style.ts(13, 700)
            }
            Row {
                x: poll.tile.pollResults ? 40 : 29
                y: poll.tile.pollResults ? 4 : (parent.height - label.implicitHeight) / 2
                spacing: 6
                Text {
                    id: label
                    width: Math.min(implicitWidth, poll.width - parent.x - (mark.visible ? 22 : 0))
                    text: option.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: poll.textColor
                    font: Style.ts(13.5)
                }
                Rectangle {
                    id: mark
                    objectName: "pollMark" + option.index
                    readonly property int kind: poll.tile.pollResults ? option.modelData.mark : MediaTileView.NoMark
                    visible: kind !== MediaTileView.NoMark
                    width: 16
                    height: 16
                    radius: 8
                    color: kind === MediaTileView.CorrectMark ? "#4CD97B" : kind === MediaTileView.WrongMark ? "#FF6B7E"
                        : poll.out ? "#33FFFFFF" : poll.barColor
                    SvgIcon {
                        anchors.centerIn: parent
                        path: mark.kind === MediaTileView.WrongMark ? "M18 6 6 18M6 6l12 12" : "M20 6 9 17l-5-5"
                        size: 9; width: 9; height: 9; strokeWidth: 3
                        color: mark.kind === MediaTileView.MineMark && poll.out ? poll.textColor : "white"
                    }
                }
            }
            Rectangle {
                visible: poll.tile.pollResults
                x: 40
                y: label.implicitHeight + 10
                width: parent.width - 40
                height: 4
                radius: 2
                color: poll.trackColor
                Rectangle {
                    width: parent.width * option.modelData.percent / 100
                    height: 4
                    radius: 2
                    color: option.modelData.mark === MediaTileView.CorrectMark ? "#4CD97B"
                        : option.modelData.mark === MediaTileView.WrongMark ? "#FF6B7E" : poll.barColor
                }
            }
            Text {
                id: voters
                objectName: "pollVoters" + option.index
                visible: poll.tile.pollResults && option.modelData.voters !== ""
                x: 40
                y: label.implicitHeight + 16
                width: parent.width - 40
                text: option.modelData.voters
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: poll.metaColor
                font: Style.ts(11.5)
            }
            MouseArea {
                anchors.fill: parent
                enabled: !poll.tile.pollResults
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: poll.tile.tapOption(option.modelData.id)
            }
        }
    }
    Rectangle {
        objectName: "pollAddRow"
        visible: poll.adding
        width: poll.width
        height: 36
        radius: 10
        color: poll.out ? "#26FFFFFF" : ViewEnv.tokens.cardBg
        border.color: poll.out ? "#33FFFFFF" : ViewEnv.tokens.border
        TextInput {
            id: newOption
            objectName: "pollNewOption"
            anchors { left: parent.left; right: confirm.left; verticalCenter: parent.verticalCenter; leftMargin: 10; rightMargin: 6 }
            color: poll.textColor
            cursorDelegate: Rectangle { width: 1.5; color: poll.out ? "white" : ViewEnv.tokens.accent; visible: newOption.cursorVisible }
            font: Style.ts(13.5)
            clip: true
            onAccepted: if (poll.tile.addOption(text)) { text = ""; poll.adding = false }
            Text {
                visible: newOption.text === ""
                text: ViewEnv.tr("Новый вариант", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: poll.metaColor
                font: newOption.font
            }
        }
        Rectangle {
            id: confirm
            objectName: "pollAddConfirm"
            anchors { right: cancel.left; rightMargin: 6; verticalCenter: parent.verticalCenter }
            width: 24; height: 24; radius: 12
            color: poll.out ? "#33FFFFFF" : ViewEnv.tokens.accent
            SvgIcon { anchors.centerIn: parent; path: "M20 6 9 17l-5-5"; size: 12; width: 12; height: 12; strokeWidth: 3; color: "white" }
            TapHandler { onTapped: if (poll.tile.addOption(newOption.text)) { newOption.text = ""; poll.adding = false } }
        }
        Rectangle {
            id: cancel
            objectName: "pollAddCancel"
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            width: 24; height: 24; radius: 12
            color: "#22000000"
            SvgIcon { anchors.centerIn: parent; path: "M18 6 6 18M6 6l12 12"; size: 12; width: 12; height: 12; strokeWidth: 2.4; color: poll.metaColor }
            TapHandler { onTapped: { newOption.text = ""; poll.adding = false } }
        }
    }
    Rectangle {
        objectName: "pollVote"
        visible: poll.tile.pollVoteButton
        width: poll.width
        height: 34
        radius: 10
        color: poll.out ? "#33FFFFFF" : ViewEnv.tokens.accent
        opacity: poll.tile.pollHasSelection ? 1 : 0.45
        Text {
            anchors.centerIn: parent
            text: ViewEnv.tr("Голосовать", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: "white"
            font: Style.ts(13.5, 700)
        }
        TapHandler { enabled: poll.tile.pollHasSelection; onTapped: poll.tile.voteChosen() }
    }
    Flow {
        width: poll.width
        spacing: 12
        visible: addLink.visible || retractLink.visible || closeLink.visible
        Text {
            id: addLink
            objectName: "pollAddOption"
            visible: poll.tile.pollCanAdd && !poll.adding
            text: "+ " + ViewEnv.tr("Добавить вариант", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: poll.linkColor
            font: Style.ts(13, 600)
            TapHandler { onTapped: { poll.adding = true; Qt.callLater(() => newOption.forceActiveFocus()) } }
        }
        Text {
            id: retractLink
            objectName: "pollRetract"
            visible: poll.tile.pollCanRetract
            text: ViewEnv.tr("Отозвать голос", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: poll.linkColor
            font: Style.ts(13, 600)
            TapHandler { onTapped: poll.tile.retractVote() }
        }
        Text {
            id: closeLink
            objectName: "pollClose"
            visible: poll.tile.pollCanClose
            text: ViewEnv.tr("Завершить опрос", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: poll.linkColor
            font: Style.ts(13, 600)
            TapHandler { onTapped: poll.tile.closePoll() }
        }
    }
    Text {
        objectName: "pollVotes"
        x: poll.width - width
        text: poll.tile.pollVotes
        textFormat: Text.PlainText
        color: poll.metaColor
        font: Style.ts(12)
    }
}
