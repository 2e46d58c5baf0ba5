import QtQuick
import Zelmor.Widgets

// A 32 px icon button of the video controls, with an optional tiny badge.
ViewerHoverBox {
    id: btn
    property string icon
    property string label
    property string badge
    width: 32; height: 32; radius: 8
    hoverFill: Qt.rgba(1, 1, 1, 0.12)
    tip: ViewEnv.tr(label, ViewEnv.localeRev)
    SvgIcon { path: btn.icon; size: 18; strokeWidth: 1.9; color: "#F2F2F2" }
    Rectangle {
        visible: btn.badge.length > 0
        x: btn.width - width; y: btn.height - height
        parent: btn
        width: badgeText.implicitWidth + 3; height: badgeText.implicitHeight; radius: 2.5
        color: "#222"
        Text { textFormat: Text.PlainText; id: badgeText; anchors.centerIn: parent; text: btn.badge; color: "white"; font.pixelSize: 7; font.weight: Font.ExtraBold }
    }
}
