import QtQuick
import Zelmor.Widgets

// A 32 px icon button of the video controls, with an optional tiny badge.
HoverButton {
    id: btn
    property string icon
    property string label
    property string badge
    width: 32; height: 32; radius: 8
    hoverColor: Qt.rgba(1, 1, 1, 0.12)
    SvgIcon { path: btn.icon; size: 18; strokeWidth: 1.9; color: "#F2F2F2" }
    Rectangle {
        visible: btn.badge.length > 0
        anchors.right: parent.right; anchors.bottom: parent.bottom
        width: badgeText.implicitWidth + 3; height: badgeText.implicitHeight; radius: 2.5
        color: "#222"
        Text { id: badgeText; anchors.centerIn: parent; text: btn.badge; color: "white"; font.pixelSize: 6.5; font.weight: Font.ExtraBold }
    }
    ToolTipLabel { text: ViewEnv.tr(btn.label, ViewEnv.localeRev); shown: btn.hovered }
}
