import QtQuick
import Zelmor.Widgets

// The glass plate: at least 80 % opaque, a hairline border and an optional shadow. The backdrop blur needs a
// GPU renderer, so this plate relies on its opacity alone.
Item {
    id: root
    default property alias content: body.data
    property real radius: 20
    property real blurSigma: 30
    property real fillOpacity: 0.09
    property color fillColor: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha(fillOpacity))
    property real padding: 0
    property bool shadow: true

    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    Rectangle {
        visible: root.shadow
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: root.radius
        color: "#4D000000"
        opacity: 0.5
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fillColor
        border.width: Style.hairline(GraphicsInfo.api)
        border.color: ViewEnv.dark ? "#33FFFFFF" : "#22000000"
        clip: true
        Item {
            id: body
            anchors.fill: parent
            anchors.margins: root.padding
        }
    }
}
