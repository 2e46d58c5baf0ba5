import QtQuick
import Zelmor.Widgets

// The header bar of a moderation layer: a back chevron when narrow, the title, the screen's own buttons,
// and "Закрыть" when wide.
Rectangle {
    id: root
    property string title: ""
    property bool wide: true
    default property alias extra: trailing.data
    signal backRequested()
    signal closeRequested()

    height: 52
    color: ViewEnv.tokens.headerBg

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            objectName: "moderationBack"
            visible: !root.wide
            text: "‹"
            textFormat: Text.PlainText
            font.pixelSize: 26
            color: ViewEnv.tokens.text
            TapHandler { onTapped: root.backRequested() }
        }
        Text {
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: root.wide ? 19 : 17
            font.bold: true
            color: ViewEnv.tokens.text
            elide: Text.ElideRight
        }
    }
    // The screen's own buttons, then "Закрыть" at the right end.
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
        }
        Text {
            objectName: "moderationClose"
            visible: root.wide
            text: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.accent
            font.pixelSize: 14
            TapHandler { onTapped: root.closeRequested() }
        }
    }
}
