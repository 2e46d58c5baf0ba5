import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// Asks whether a message (an index) or the selection (-1) goes for everyone or only here. The veil and
// "Отмена" close it without deleting; each choice closes it before it deletes.
Item {
    id: choice
    property int index: -1
    property bool allowForEveryone: false
    property bool shown: false
    readonly property var app: AppEnv.appState

    function ask(i, allow) {
        index = i
        allowForEveryone = allow
        shown = true
    }
    function decide(forEveryone) {
        shown = false
        if (index < 0)
            app.actions.deleteSelected(forEveryone)
        else if (forEveryone)
            app.actions.deleteMessage(index)
        else
            app.actions.deleteMessageForMe(index)
    }

    objectName: "deleteChoice"
    visible: shown
    // The veil and the card are made while asked: the window keeps this one and the menu's, seldom shown.
    Loader {
        anchors.fill: parent
        active: choice.shown
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0x66 / 255)
                MouseArea {
                    objectName: "deleteChoiceVeil"
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onClicked: choice.shown = false
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 300
                height: col.implicitHeight + 36
                radius: 18
                color: ViewEnv.tokens.panelStrong
                border.color: ViewEnv.tokens.border
                MouseArea {
                    anchors.fill: parent
                }
                Column {
                    id: col
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 8
                    Text {
                        text: ViewEnv.tr("Удалить сообщение?", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.text
                        font: Style.ts(15, 700)
                        bottomPadding: 6
                    }
                    ChoiceButton {
                        objectName: "deleteForEveryone"
                        visible: choice.allowForEveryone
                        width: col.width
                        label: ViewEnv.tr("Удалить у всех", ViewEnv.localeRev)
                        look: "danger"
                        onTapped: choice.decide(true)
                    }
                    ChoiceButton {
                        objectName: "deleteForMe"
                        width: col.width
                        label: ViewEnv.tr("Удалить у себя", ViewEnv.localeRev)
                        onTapped: choice.decide(false)
                    }
                    ChoiceButton {
                        objectName: "deleteCancel"
                        width: col.width
                        label: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                        look: "cancel"
                        onTapped: choice.shown = false
                    }
                }
            }
        }
    }
}
