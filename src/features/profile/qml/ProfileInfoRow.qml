import QtQuick
import Zelmor.Widgets

// One row of the info card: icon tile, title over caption, an optional QR button at the end.
Item {
    id: root
    property string icon: ""
    property string title: ""
    property string caption: ""
    property int titleLines: 1
    property bool divider: false
    property bool showQr: false
    property bool tappable: false
    readonly property var t: ViewEnv.tokens
    signal tapped()
    signal qrTapped()
    height: visible ? Math.max(56, texts.implicitHeight + 20) : 0

    Rectangle {
        visible: root.divider
        width: parent.width
        height: 1
        color: root.t.border
    }
    ControlArea {
        anchors.fill: parent
        accessibleName: root.caption !== "" ? root.title + ", " + root.caption : root.title
        enabled: root.tappable
        cursorShape: root.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }
    Rectangle {
        id: tile
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 10
        color: root.t.accentSoft
        SvgIcon {
            anchors.centerIn: parent
            path: root.icon
            size: 17
            color: root.t.accentText
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: qr.visible ? qr.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: root.title
            color: root.t.text
            font: Style.ts(13.5, 600)
            textFormat: Text.PlainText
            wrapMode: root.titleLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: root.titleLines
            elide: root.titleLines === 1 ? Text.ElideRight : Text.ElideNone
        }
        Text {
            textFormat: Text.PlainText
            text: root.caption
            color: root.t.dim
            font: Style.ts(11.5)
        }
    }
    HoverButton {
        id: qr
        objectName: "qrButton"
        accessibleName: ViewEnv.tr("QR-код профиля", ViewEnv.localeRev)
        visible: root.showQr
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 10
        hoverColor: root.t.hover
        onTapped: root.qrTapped()
        SvgIcon {
            path: "M4 4h6v6H4V4Zm10 0h6v6h-6V4ZM4 14h6v6H4v-6Zm10 0h2v2h-2v-2Zm4 4h2v2h-2v-2Z"
            size: 18
            color: root.t.accentText
        }
    }
}
