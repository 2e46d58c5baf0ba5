import QtQuick
import Zelmor.Widgets

// A glass bar over the narrow composer: a leading mark (the accent stripe or an icon), a title, one
// subtitle line and the close cross.
LiquidGlass {
    id: root
    property string title
    property string body
    // Without an icon the leading mark is the accent stripe.
    property string icon: ""
    signal closed()
    // A bar that opens something on a press: a button read as its title and subtitle.
    property bool tappable: false
    signal tapped()

    radius: 20
    fillOpacity: 0.09
    // Its contents follow its width, so the width never comes from them.
    implicitWidth: 320
    height: 48

    ControlArea {
        anchors.fill: parent
        visible: root.tappable
        accessibleName: root.body !== "" ? root.title + ", " + root.body : root.title
        onClicked: root.tapped()
    }
    Rectangle {
        id: mark
        visible: root.icon === ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 2
        height: 30
        radius: 1
        color: ViewEnv.tokens.accent
    }
    SvgIcon {
        visible: root.icon !== ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        size: 16
        strokeWidth: 1.8
        color: MobileTokens.glassIcon(ViewEnv.tokens)
        path: root.icon
    }
    Column {
        x: 12 + (root.icon === "" ? 2 : 16) + 10
        width: closeButton.x - x - 4
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "barTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ViewEnv.tokens.text
            font: Style.ts(12.5, 600)
        }
        Text {
            objectName: "barBody"
            width: parent.width
            text: root.body
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ViewEnv.tokens.dim
            font: Style.ts(12)
        }
    }
    TapFill {
        id: closeButton
        objectName: "barClose"
        accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 15
        pressedColor: MobileTokens.onGlass(ViewEnv.tokens)
        onTapped: root.closed()
        SvgIcon {
            width: 14
            height: 14
            size: 14
            strokeWidth: 2
            color: MobileTokens.glassIcon(ViewEnv.tokens)
            path: "M18 6 6 18M6 6l12 12"
        }
    }
}
