import QtQuick
import Zelmor.Widgets

// One entry of the desk's journal, read-only: the action, who and when, the term, and the texts of the case.
Flickable {
    id: root
    property var act: ({})
    property bool wide: true

    function tr(text) { return ViewEnv.tr(text, ViewEnv.localeRev) }

    contentHeight: column.implicitHeight + 32
    clip: true

    component Box: Rectangle {
        property string text: ""
        width: parent ? parent.width : 0
        height: boxText.implicitHeight + 20
        radius: 10
        color: ViewEnv.tokens.hover
        Text {
            id: boxText
            x: 10
            y: 10
            width: parent.width - 20
            text: parent.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ViewEnv.tokens.text
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 8
        Text {
            objectName: "actTitle"
            text: root.tr(root.act.title || "")
            textFormat: Text.PlainText
            font.pixelSize: root.wide ? 22 : 18
            font.bold: true
            color: ViewEnv.tokens.text
        }
        Text {
            text: root.tr(root.act.actor || "")
            textFormat: Text.PlainText
            font.bold: true
            color: ViewEnv.tokens.dim
        }
        Text {
            text: root.act.time || ""
            textFormat: Text.PlainText
            color: ViewEnv.tokens.faint
        }
        Text {
            visible: (root.act.labels || "") !== ""
            text: root.act.labels || ""
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
        Text {
            objectName: "actTerm"
            visible: (root.act.term || "") !== ""
            text: root.act.term || ""
            textFormat: Text.PlainText
            color: ViewEnv.tokens.text
        }
        Text {
            objectName: "actGone"
            visible: root.act.gone === true
            text: root.tr("Дело уже не хранится")
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
        Box {
            visible: (root.act.snapshot || "") !== ""
            text: root.act.snapshot || ""
        }
        Text {
            visible: (root.act.note || "") !== ""
            width: parent.width
            text: root.act.note || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ViewEnv.tokens.dim
        }
        Repeater {
            model: root.act.blocks || []
            delegate: Column {
                required property var modelData
                width: column.width
                spacing: 4
                Text {
                    text: root.tr(modelData.caption)
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.bold: true
                    color: ViewEnv.tokens.dim
                }
                Box { text: modelData.text }
            }
        }
    }
}
