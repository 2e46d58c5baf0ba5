import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// Finds people by a server search and chooses several: the chosen as removable chips, the query field, and
// the results with a check mark each. Never offers the excluded ids.
Column {
    id: root
    property alias excludedIds: picker.excludedIds
    property alias chosenIds: picker.chosenIds
    property alias model: picker

    spacing: 8

    UserPickerModel {
        id: picker
        app: AppEnv.appState
    }
    Flow {
        objectName: "chosenChips"
        visible: picker.chosen.length > 0
        width: root.width
        spacing: 6
        Repeater {
            model: picker.chosen
            delegate: Rectangle {
                id: chip
                required property var modelData
                objectName: "chip_" + modelData.userId
                width: chipRow.implicitWidth + 12
                height: 28
                radius: 14
                color: ViewEnv.tokens.accentSoft
                Row {
                    id: chipRow
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    GradAvatar {
                        diameter: 20
                        gradient: chip.modelData.gradient
                        initials: chip.modelData.initials
                        photo: chip.modelData.photo
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.name
                        textFormat: Text.PlainText
                        font: Style.ts(12.5)
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "×"
                        textFormat: Text.PlainText
                        font: Style.ts(14)
                        color: ViewEnv.tokens.dim
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: picker.toggle(chip.modelData.userId) }
            }
        }
    }
    ModTextField {
        objectName: "pickerQuery"
        width: root.width
        hint: ViewEnv.tr("Поиск людей", ViewEnv.localeRev)
        onTextChanged: picker.query = text
    }
    Text {
        objectName: "pickerStatus"
        visible: picker.results.length === 0
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: ViewEnv.tr(picker.status, ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(13)
        color: ViewEnv.tokens.dim
    }
    Repeater {
        model: picker.results
        delegate: HoverButton {
            id: row
            required property var modelData
            objectName: "pick_" + modelData.userId
            width: root.width
            height: 46
            padding: 0
            implicitWidth: 100
            implicitHeight: 40
            radius: 10
            hoverColor: ViewEnv.tokens.hover
            onTapped: picker.toggle(row.modelData.userId)
            GradAvatar {
                x: 6
                y: 7
                diameter: 32
                gradient: row.modelData.gradient
                initials: row.modelData.initials
                photo: row.modelData.photo
            }
            Text {
                x: 48
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 36
                text: row.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.ts(14)
                color: ViewEnv.tokens.text
            }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: row.modelData.chosen ? ViewEnv.tokens.accent : "transparent"
                border.width: row.modelData.chosen ? 0 : 1
                border.color: ViewEnv.tokens.borderHi
                SvgIcon {
                    anchors.centerIn: parent
                    visible: row.modelData.chosen
                    path: "M20 6 9 17l-5-5"
                    size: 12
                    strokeWidth: 3
                    color: "white"
                }
            }
        }
    }
}
