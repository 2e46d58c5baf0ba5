import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Mobile

// The folder editor's chat picker: the search box, the chat types (include mode only) and the candidates.
Column {
    id: root
    required property MobileFolderEditorModel editor
    spacing: 10

    Rectangle {
        width: parent.width
        height: 44
        radius: 16
        color: MobileTokens.mInputBg(ViewEnv.tokens)
        border.width: 1
        border.color: ViewEnv.tokens.border
        SvgIcon {
            id: glass
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            size: 16
            path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16ZM21 21l-4.35-4.35"
            color: ViewEnv.tokens.dim
        }
        Text {
            anchors.fill: field
            verticalAlignment: Text.AlignVCenter
            visible: field.text === ""
            text: ViewEnv.tr("Поиск чатов", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(14)
            color: ViewEnv.tokens.dim
        }
        TextInput {
            id: field
            objectName: "folderPickSearch"
            x: glass.x + 26
            width: parent.width - x - 14
            height: parent.height
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            font: Style.mts(14)
            color: ViewEnv.tokens.text
            selectionColor: Qt.alpha(ViewEnv.tokens.accent, 0.28)
            onTextEdited: root.editor.query = text
        }
    }

    Text {
        visible: !root.editor.exclusionMode
        text: ViewEnv.tr("ТИПЫ ЧАТОВ", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.mts(12, 700, 0.5)
        color: ViewEnv.tokens.dim
    }
    MGlass {
        visible: !root.editor.exclusionMode
        width: parent.width
        height: types.implicitHeight
        radius: 16
        fill: MobileTokens.mCardBg(ViewEnv.tokens)
        borderColor: ViewEnv.tokens.border
        Column {
            id: types
            width: parent.width
            Repeater {
                model: root.editor.typeRows
                delegate: TapFill {
                    id: type
                    required property var modelData
                    required property int index
                    readonly property bool ticked: root.editor.types.indexOf(modelData.typeId) >= 0
                    objectName: "folderType_" + modelData.typeId
                    width: types.width
                    height: 56
                    padding: 0
                    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                    onTapped: root.editor.toggleType(modelData.typeId)
                    Rectangle {
                        width: parent.width
                        height: 1
                        visible: type.index > 0
                        color: ViewEnv.tokens.border
                    }
                    Rectangle {
                        id: tile
                        x: 14
                        y: 9
                        width: 38
                        height: 38
                        radius: 11
                        color: type.modelData.color
                        SvgIcon {
                            anchors.centerIn: parent
                            width: 19
                            height: 19
                            size: 19
                            path: type.modelData.icon
                            strokeWidth: 1.8
                            color: "white"
                        }
                    }
                    Text {
                        x: 66
                        y: (56 - height) / 2
                        text: ViewEnv.tr(type.modelData.label, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.mts(15, 500)
                        color: ViewEnv.tokens.text
                    }
                    Rectangle {
                        objectName: "folderTypeCheck_" + type.modelData.typeId
                        x: parent.width - 38
                        y: 17
                        width: 22
                        height: 22
                        radius: 11
                        border.width: 2
                        border.color: type.ticked ? ViewEnv.tokens.accent : ViewEnv.tokens.faint
                        color: type.ticked ? ViewEnv.tokens.accent : "transparent"
                        SvgIcon {
                            anchors.centerIn: parent
                            visible: type.ticked
                            width: 12
                            height: 12
                            size: 12
                            path: "M20 6 9 17l-5-5"
                            strokeWidth: 3
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    Text {
        text: ViewEnv.tr("ЧАТЫ", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.mts(12, 700, 0.5)
        color: ViewEnv.tokens.dim
    }
    MGlass {
        width: parent.width
        height: root.editor.candidates.count > 0 ? picks.implicitHeight : 52
        radius: 16
        fill: MobileTokens.mCardBg(ViewEnv.tokens)
        borderColor: ViewEnv.tokens.border
        Text {
            objectName: "folderPickNothing"
            visible: root.editor.candidates.count === 0
            anchors.centerIn: parent
            text: ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(14)
            color: ViewEnv.tokens.dim
        }
        Column {
            id: picks
            width: parent.width
            Repeater {
                model: root.editor.candidates
                delegate: MobileFolderEditorChatRow {
                    width: picks.width
                    picking: true
                    onToggled: (id) => root.editor.toggleCandidate(id)
                }
            }
        }
    }
}
