import QtQuick
import Zelmor.Widgets

// The app bar of the profile tab: the menu button, the title and one trailing button on the glass plate.
MGlass {
    id: root
    property string title: ""
    property string trailingIcon: ""
    property string trailingName: ""
    property real topInset: 0
    // The right system gesture zone; the trailing button keeps clear of it.
    property real gestureRight: 0
    signal menuTapped()
    signal trailingTapped()

    width: parent ? parent.width : 0
    height: row.height + root.topInset + 16 + 1
    fill: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())
    radius: 0

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    Row {
        id: row
        x: 16
        y: root.topInset + 8
        width: parent.width - 16 - Math.max(16, root.gestureRight)
        height: 38
        spacing: 12
        MobileAppBarButton {
            objectName: "appBarMenu"
            accessibleName: ViewEnv.tr("Меню", ViewEnv.localeRev)
            icon: "M4 7h16M4 12h16M4 17h16"
            onTapped: root.menuTapped()
        }
        Text {
            objectName: "appBarTitle"
            width: row.width - 2 * 38 - 2 * row.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.mts(21, 800)
            color: ViewEnv.tokens.text
        }
        MobileAppBarButton {
            objectName: "appBarTrailing"
            icon: root.trailingIcon
            accessibleName: root.trailingName
            onTapped: root.trailingTapped()
        }
    }
}
