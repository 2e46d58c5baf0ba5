import QtQuick
import Zelmor.Widgets

// "Переслано от" and the origin's name, which opens the origin when it is known.
Column {
    id: header
    property string name: ""
    property bool tappable: false
    property bool out: false
    property real maxWidth: 400
    signal open

    bottomPadding: 4
    Text {
        textFormat: Text.PlainText
        text: ViewEnv.tr("Переслано от", ViewEnv.localeRev)
        font: Style.ts(11)
        color: header.out ? "#CCFFFFFF" : ViewEnv.tokens.dim
    }
    Text {
        objectName: "forwardName"
        width: Math.min(implicitWidth, header.maxWidth)
        text: header.name !== "" ? header.name : ViewEnv.tr("Неизвестно", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(12.5, 700)
        color: header.out ? "white" : ViewEnv.tokens.accentText
        elide: Text.ElideRight
        MouseArea {
            anchors.fill: parent
            enabled: header.tappable
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: header.open()
        }
    }
}
