import QtQuick
import Zelmor.Widgets

// A bordered bar of equal cells; the selected one in the soft accent colour. A tap reports the cell's index;
// an index outside the cells highlights none.
Rectangle {
    id: root
    property var labels: []
    property int selected: 0
    property real fontSize: 12.5
    signal picked(int index)

    implicitWidth: 320
    implicitHeight: 38
    radius: 10
    color: "transparent"
    border.width: 1
    border.color: ViewEnv.tokens.border
    clip: true

    Row {
        anchors.fill: parent
        Repeater {
            model: root.labels
            delegate: Rectangle {
                required property int index
                required property string modelData
                objectName: "segment" + index
                width: root.width / Math.max(1, root.labels.length)
                height: root.height
                radius: 10
                color: index === root.selected ? ViewEnv.tokens.accentSoft : "transparent"
                Rectangle {
                    visible: index > 0
                    width: 1
                    height: parent.height
                    color: ViewEnv.tokens.border
                }
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 6
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: ViewEnv.tr(modelData, ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(root.fontSize, index === root.selected ? 600 : 400)
                    color: index === root.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                }
                MouseArea { anchors.fill: parent; onClicked: root.picked(index) }
            }
        }
    }
}
