import QtQuick
import Zelmor.Widgets

// The open chooser's option list over the whole window: a transparent layer that closes it on any tap, and
// the panel under the chooser, aligned to its right edge.
Item {
    id: root
    property Item anchor: null
    property var options: []
    property string selected: ""
    property int highlighted: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].key === selected) return i
        return 0
    }
    property bool shown: false
    signal picked(string key)
    signal dismissed()

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 1000
    readonly property point corner: anchor ? anchor.mapToItem(root, anchor.width, anchor.height + 6)
                                           : Qt.point(0, 0)
    Component.onCompleted: shown = true

    MouseArea {
        objectName: "dropLayer"
        anchors.fill: parent
        onClicked: root.dismissed()
    }
    Rectangle {
        objectName: "dropMenu"
        width: 172
        height: root.options.length * 36 + 10
        x: root.corner.x - width
        y: root.corner.y
        radius: 12
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.borderHi
        opacity: root.shown ? 1 : 0
        scale: root.shown ? 1 : 0.95
        transformOrigin: Item.TopRight
        Behavior on opacity { NumberAnimation { duration: 160 } }
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }
        MouseArea { anchors.fill: parent } // taps between rows stay in the menu
        Rectangle {
            x: 5
            width: parent.width - 10
            height: 36
            radius: 10
            y: 5 + root.highlighted * 36
            color: ViewEnv.tokens.accentSoft
            Behavior on y { NumberAnimation { duration: 260; easing.type: Easing.OutBack } }
        }
        Column {
            x: 5
            y: 5
            width: parent.width - 10
            Repeater {
                model: root.options
                Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "dropOption_" + modelData.key
                    width: parent.width
                    height: 36
                    Text {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: ViewEnv.tr(row.modelData.label, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: ViewEnv.tokens.text
                    }
                    SvgIcon {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        path: "M5 12l5 5 9-10"
                        color: ViewEnv.tokens.accent
                        scale: row.modelData.key === root.selected ? 1 : 0
                        Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.OutBack } }
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: root.highlighted = row.index
                        onClicked: root.picked(row.modelData.key)
                    }
                }
            }
        }
    }
}
