import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The chooser of the chat to forward to, over the whole window. The scrim, the cross and "Отмена" drop the
// forward; a row picks its chat. Texts are shown as written.
Item {
    id: picker
    readonly property var app: AppEnv.appState

    objectName: "forwardPicker"
    visible: app !== null && app.forward.pickerOpen
    onVisibleChanged: {
        search.text = ""
        if (visible)
            search.forceActiveFocus()
    }
    // Made already open (the window makes it on opening).
    Component.onCompleted: if (visible) search.forceActiveFocus()
    ForwardPickerModel {
        id: model
        app: picker.app
        query: search.text
    }
    Rectangle {
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: picker
            objectName: "forwardPickerScrim"
            onClicked: picker.app.forward.cancelForward()
        }
    }
    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 24)
        height: Math.min(parent.height * 0.88, 560)
        radius: 22
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: head
            x: 18
            y: 16
            width: panel.width - 36
            spacing: 2
            Text {
                text: ViewEnv.tr("Переслать в…", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.text
                font: Style.ts(16, 700)
            }
            Text {
                visible: picker.app !== null && picker.app.forward.fromName !== ""
                width: parent.width - 40
                text: picker.app ? ViewEnv.tr("Переслать от ", ViewEnv.localeRev) + picker.app.forward.fromName : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ViewEnv.tokens.dim
                font: Style.ts(12)
            }
        }
        Rectangle {
            objectName: "forwardPickerClose"
            x: panel.width - 16 - width
            y: 12
            width: 34
            height: 34
            radius: 17
            color: closeArea.containsMouse ? ViewEnv.tokens.hover : "transparent"
            SvgIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                size: 16
                path: "M18 6 6 18M6 6l12 12"
                color: ViewEnv.tokens.dim
                strokeWidth: 2
            }
            ControlArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                onClicked: picker.app.forward.cancelForward()
            }
        }
        Rectangle {
            id: searchBox
            x: 14
            y: head.y + head.height + 10
            width: panel.width - 28
            height: 42
            radius: 12
            color: ViewEnv.tokens.fieldBg
            SvgIcon {
                id: glass
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                size: 16
                path: "M21 21l-4.35-4.35M11 4a7 7 0 1 1 0 14 7 7 0 0 1 0-14Z"
                color: ViewEnv.tokens.dim
                strokeWidth: 1.8
            }
            TextInput {
                id: search
                objectName: "forwardPickerSearch"
                x: glass.x + 26
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 12
                color: ViewEnv.tokens.text
                cursorDelegate: Rectangle { width: 1.6; color: ViewEnv.tokens.accent }
                selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.3)
                font: Style.ts(14)
                clip: true
                Text {
                    visible: search.text === ""
                    text: ViewEnv.tr("Поиск", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(14)
                }
            }
        }
        ListView {
            id: list
            objectName: "forwardPickerList"
            x: 8
            y: searchBox.y + searchBox.height + 8
            width: panel.width - 16
            height: panel.height - y - 56
            clip: true
            // Read again at each open; while hidden, chat list changes cost nothing.
            model: picker.visible ? model.rows : []
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                id: rowItem
                required property var modelData
                objectName: "forwardRow_" + modelData.id
                width: list.width
                height: 58
                radius: 12
                color: rowArea.containsMouse ? ViewEnv.tokens.hover : "transparent"
                GradAvatar {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 46
                    gradient: rowItem.modelData.avatar
                    initials: rowItem.modelData.saved ? "" : rowItem.modelData.initials
                    glyph: rowItem.modelData.saved ? "🔖" : ""
                    photo: rowItem.modelData.avatarUrl
                }
                Column {
                    x: 68
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - 10
                    Text {
                        width: parent.width
                        text: rowItem.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: ViewEnv.tokens.text
                        font: Style.ts(14, 700)
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: rowItem.modelData.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: ViewEnv.tokens.dim
                        font: Style.ts(12)
                    }
                }
                ControlArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: picker.app.forward.forwardPick(rowItem.modelData.id)
                }
            }
        }
        Text {
            objectName: "forwardPickerEmpty"
            visible: list.count === 0
            anchors.centerIn: list
            text: ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
            font: Style.ts(13)
        }
        Text {
            objectName: "forwardPickerCancel"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18
            text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.accentText
            font: Style.ts(13, 600)
            ControlArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: picker.app.forward.cancelForward()
            }
        }
    }
}
