import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Conversation
import Zelmor.Features.MobileChat

// A chat's preview opened by a long press on its row: over a darkened screen, a card with the chat's header
// and latest messages, and under it the chat's actions. The card and "Открыть" open the chat; every other
// action runs at once and closes the peek; a tap outside closes it.
Item {
    id: root
    property string chatId: ""
    readonly property alias model: peek
    signal closeRequested()
    // `cardRect` is the card in window coordinates, or null while it has no size.
    signal openRequested(string chatId, var cardRect)

    objectName: "mobileChatPeek"
    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity {
        NumberAnimation {
            duration: ViewEnv.reduceMotion ? 0 : 200
        }
    }

    MobileChatPeekModel {
        id: peek
        app: AppEnv.appState
        chatId: root.chatId
        onCloseRequested: root.closeRequested()
        onOpenRequested: id => root.openRequested(id, card.width > 0 && card.height > 0
            ? card.mapToItem(null, 0, 0, card.width, card.height) : null)
    }
    Rectangle {
        objectName: "mobileChatPeekBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }
    Column {
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            id: card
            objectName: "mobileChatPeekCard"
            width: parent.width
            height: Math.min(380, Math.max(cardHeader.height + 64, root.height - 48 - menu.height - 12))
            radius: 20
            color: ViewEnv.tokens.panelChat
            border.width: 1
            border.color: ViewEnv.tokens.border
            clip: true
            scale: root.opacity < 1 ? 0.92 + 0.08 * root.opacity : 1
            // Takes the press, so the backdrop beneath never sees a tap on the card.
            ControlArea {
                anchors.fill: parent
                accessibleName: ViewEnv.tr("Открыть", ViewEnv.localeRev)
                onClicked: peek.act("open")
            }

            Item {
                id: cardHeader
                width: parent.width
                height: 66
                GradAvatar {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 42
                    initialsSize: 15
                    glyph: peek.saved ? "M6 3h12v18l-6-4-6 4z" : ""
                    gradient: peek.gradient
                    initials: peek.initials
                    photo: peek.saved ? "" : peek.photo
                }
                Column {
                    x: 68
                    width: parent.width - 82
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: peek.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Style.mts(15, 700)
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        width: parent.width
                        visible: !peek.saved && text !== ""
                        text: peek.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Style.mts(12)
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
            Text {
                objectName: "mobileChatPeekEmpty"
                visible: peek.emptyText !== ""
                x: 24
                y: cardHeader.height + 24
                width: parent.width - 48
                text: peek.emptyText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Style.mts(13)
                color: ViewEnv.tokens.dim
            }
            ListView {
                objectName: "mobileChatPeekMessages"
                y: cardHeader.height
                width: parent.width
                height: parent.height - cardHeader.height
                clip: true
                enabled: false
                interactive: false
                model: peek.rows
                // Newest at the bottom: the view rests on its end.
                onCountChanged: positionViewAtEnd()
                onHeightChanged: positionViewAtEnd()
                delegate: Item {
                    id: slot
                    required property int index
                    required property string messageId
                    required property var rowData
                    width: ListView.view ? ListView.view.width : 0
                    height: peekRow.height
                    MessageRow {
                        id: peekRow
                        width: slot.width
                        index: peek.firstIndex + slot.index
                        messageIndex: peek.firstIndex + slot.index
                        messageId: slot.messageId
                        rowData: slot.rowData
                    }
                }
            }
        }
        Rectangle {
            id: menu
            objectName: "mobileChatPeekMenu"
            width: parent.width
            height: actions.height
            radius: 16
            color: ViewEnv.tokens.panelChat
            border.width: 1
            border.color: ViewEnv.tokens.border
            clip: true
            Column {
                id: actions
                width: parent.width
                Repeater {
                    model: peek.actions
                    delegate: TapFill {
                        id: actionRow
                        required property var modelData
                        objectName: "peekAction_" + modelData.key
                        width: actions.width
                        height: 46
                        padding: 0
                        pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                        onTapped: peek.act(modelData.key)
                        Text {
                            x: 18
                            anchors.verticalCenter: parent.verticalCenter
                            text: actionRow.modelData.label
                            textFormat: Text.PlainText
                            font: Style.mts(14.5)
                            color: ViewEnv.tokens.text
                        }
                    }
                }
            }
        }
    }
}
