import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Viewer

// The speed menu: the rate and its slider, then the named speeds with a check at the selected one.
Rectangle {
    id: menu
    property var presets: []
    property real rate: 1
    property real tolerance: 0.05
    property string suffix: "x"
    signal picked(real rate)
    signal slid(real rate)
    width: 230
    height: column.implicitHeight + 2
    radius: 12
    color: Qt.rgba(0.08, 0.08, 0.1, 0.96)
    Column {
        id: column
        width: parent.width
        Row {
            leftPadding: 14; rightPadding: 14; topPadding: 6; bottomPadding: 10
            spacing: 0
            Text { textFormat: Text.PlainText; objectName: "speedHeader"; width: 38; text: ViewerFormat.trimSpeed(menu.rate) + menu.suffix; color: "white"; font.pixelSize: 13; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            ViewerSlider { width: menu.width - 28 - 38; color: "#4EA4F6"; value: (menu.rate - 0.5) / 1.5; onMoved: v => menu.slid(v * 1.5 + 0.5) }
        }
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.08) }
        Item { width: 1; height: 4 }
        Repeater {
            model: menu.presets
            delegate: HoverButton {
                id: row
                required property var modelData
                readonly property bool selected: ViewerFormat.rateSelected(menu.rate, modelData.rate, menu.tolerance)
                width: menu.width; height: 34; radius: 12
                padding: 0
                hoverColor: Qt.rgba(1, 1, 1, 0.06)
                onTapped: menu.picked(modelData.rate)
                Row {
                    x: 14; anchors.verticalCenter: parent.verticalCenter
                    Text { textFormat: Text.PlainText; width: 38; text: ViewerFormat.trimSpeed(row.modelData.rate) + "x"; font.pixelSize: 12; font.bold: true; color: row.selected ? "#4EA4F6" : Qt.rgba(1, 1, 1, 0.6) }
                    Text { textFormat: Text.PlainText; width: menu.width - 28 - 38 - 16; text: ViewEnv.tr(row.modelData.label, ViewEnv.localeRev); font.pixelSize: 14; color: row.selected ? "#4EA4F6" : "white" }
                    Text { objectName: "presetCheck"; visible: row.selected; text: "✓"; color: "#4EA4F6"; font.pixelSize: 13 }
                }
            }
        }
        Item { width: 1; height: 2 }
    }
}
