import QtQuick
import Zelmor.Widgets

// A category's header in the channel pane: the chevron, turned back while folded, and the name in capitals.
Item {
    id: root
    property string categoryId: ""
    property string name: ""
    property bool collapsed: false
    signal tapped()

    objectName: "guildsCategory_" + categoryId
    height: 34
    SvgIcon {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        path: "M6 9l6 6 6-6"
        size: 11
        strokeWidth: 2
        color: ViewEnv.tokens.faint
        rotation: root.collapsed ? -90 : 0
        Behavior on rotation { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 140 } }
    }
    Text {
        x: 30
        width: parent.width - 46
        anchors.verticalCenter: parent.verticalCenter
        text: root.name.toUpperCase()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Style.mts(11, 700, 0.7)
        color: ViewEnv.tokens.faint
    }
    ControlArea {
        anchors.fill: parent
        accessibleName: root.name
        expandable: true
        expanded: !root.collapsed
        onClicked: root.tapped()
    }
}
