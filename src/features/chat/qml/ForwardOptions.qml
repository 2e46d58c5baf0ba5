import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The options of a pending forward: hide the sender, hide the caption of one captioned photo, another
// recipient, or no forward. The toggles act at once; "Отмена" and "Сохранить" only close. Texts are shown
// as written.
Item {
    id: sheet
    readonly property var app: AppEnv.appState
    readonly property var fwd: app ? app.forward : null

    objectName: "forwardOptions"
    visible: fwd !== null && fwd.optionsOpen
    Rectangle {
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: sheet
            objectName: "forwardOptionsScrim"
            onClicked: sheet.fwd.closeForwardOptions()
        }
    }
    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 24)
        height: Math.min(col.implicitHeight + 36, parent.height * 0.9)
        radius: 22
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: col
            x: 18
            y: 18
            width: panel.width - 36
            spacing: 8
            Text {
                text: ViewEnv.tr("Переслать сообщение", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.text
                font: Style.ts(16, 700)
            }
            Text {
                objectName: "forwardOptionsPreview"
                width: parent.width
                text: {
                    if (!sheet.fwd)
                        return ""
                    const parts = [sheet.fwd.fromName, sheet.fwd.preview].filter(p => p !== "")
                    return parts.length > 0 ? "↪ " + parts.join(" · ") : ViewEnv.tr("↪ Сообщение", ViewEnv.localeRev)
                }
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: ViewEnv.tokens.dim
                font: Style.ts(12.5)
            }
            ToggleRow {
                objectName: "hideSenderRow"
                label: ViewEnv.tr("Скрыть имя отправителя", ViewEnv.localeRev)
                on: sheet.fwd ? sheet.fwd.hideSender : false
                onFlipped: sheet.fwd.setForwardHideSender(!sheet.fwd.hideSender)
            }
            Text {
                width: parent.width
                text: ViewEnv.tr("Можно убрать имя отправителя, чтобы сообщение выглядело отправленным вами.", ViewEnv.localeRev)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ViewEnv.tokens.faint
                font: Style.ts(11.5)
            }
            ToggleRow {
                objectName: "hideCaptionRow"
                visible: sheet.fwd !== null && sheet.fwd.canHideCaption
                label: ViewEnv.tr("Скрыть подпись", ViewEnv.localeRev)
                on: sheet.fwd ? sheet.fwd.hideCaption : false
                onFlipped: sheet.fwd.setForwardHideCaption(!sheet.fwd.hideCaption)
            }
            Rectangle {
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
            ActionRow {
                objectName: "changeRecipient"
                label: ViewEnv.tr("Изменить получателя", ViewEnv.localeRev)
                tint: ViewEnv.tokens.text
                onTapped: sheet.fwd.forwardChangeRecipient()
            }
            ActionRow {
                objectName: "dropForward"
                label: ViewEnv.tr("Не пересылать", ViewEnv.localeRev)
                tint: "#FF6B7E"
                onTapped: sheet.fwd.cancelForward()
            }
            Row {
                anchors.right: parent.right
                spacing: 18
                Text {
                    objectName: "forwardOptionsCancel"
                    text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(13.5)
                    ControlArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: sheet.fwd.closeForwardOptions()
                    }
                }
                Text {
                    objectName: "forwardOptionsSave"
                    text: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.accent
                    font: Style.ts(13.5, 700)
                    ControlArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: sheet.fwd.closeForwardOptions()
                    }
                }
            }
        }
    }
    component ToggleRow: Rectangle {
        id: toggle
        property string label
        property bool on: false
        signal flipped
        width: col.width
        height: 44
        radius: 12
        color: toggleArea.containsMouse ? ViewEnv.tokens.hover : "transparent"
        Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: toggle.label
            textFormat: Text.PlainText
            color: ViewEnv.tokens.text
            font: Style.ts(13.5)
        }
        Rectangle {
            objectName: "switch"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 24
            radius: 12
            color: toggle.on ? ViewEnv.tokens.accent : ViewEnv.tokens.border
            Rectangle {
                x: toggle.on ? parent.width - width - 3 : 3
                y: 3
                width: 18
                height: 18
                radius: 9
                color: "white"
            }
        }
        ControlArea {
            id: toggleArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: toggle.flipped()
        }
    }
    component ActionRow: Rectangle {
        id: action
        property string label
        property color tint
        signal tapped
        width: col.width
        height: 44
        radius: 12
        color: actionArea.containsMouse ? ViewEnv.tokens.hover : "transparent"
        Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: action.label
            textFormat: Text.PlainText
            color: action.tint
            font: Style.ts(13.5)
        }
        ControlArea {
            id: actionArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: action.tapped()
        }
    }
}
