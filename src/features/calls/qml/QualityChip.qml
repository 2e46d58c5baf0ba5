import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The own connection quality: signal bars and a text in the quality's colour.
CallChip {
    id: root
    property string text: ""
    property color tint: "#6B6878"

    SvgIcon {
        anchors.verticalCenter: parent.verticalCenter
        size: 13
        width: 13
        height: 13
        viewBox: "0 0 24 24"
        strokeWidth: 2.2
        color: root.tint
        path: "M4 20v-3M9 20v-7M14 20V9M19 20V5"
    }
    Text {
        objectName: "qualityText"
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: ViewEnv.tr(root.text, ViewEnv.localeRev)
        color: root.tint
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
