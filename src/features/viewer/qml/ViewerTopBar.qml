import QtQuick
import Zelmor.Widgets

// The counter, "Скачать" and "Закрыть" along the top edge.
Item {
    id: bar
    property bool shown: true
    property int index: 0
    property int count: 0
    signal download()
    signal close()
    height: 70
    opacity: shown ? 1 : 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: 180 } }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "viewerCounter"
        visible: bar.count > 1
        x: 20; y: 14 + 11
        text: (bar.index + 1) + " / " + bar.count
        color: "white"; font.pixelSize: 14; font.weight: Font.DemiBold
    }
    Row {
        anchors.right: parent.right; anchors.rightMargin: 14
        y: 14
        spacing: 8
        ViewerRoundButton { icon: "M12 4v11M7 10l5 5 5-5M5 20h14"; label: "Скачать"; onTapped: bar.download() }
        ViewerRoundButton { objectName: "viewerClose"; icon: "M6 6l12 12M18 6L6 18"; label: "Закрыть"; onTapped: bar.close() }
    }
}
