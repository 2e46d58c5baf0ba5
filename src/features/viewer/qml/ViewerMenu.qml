import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Viewer

// The viewer's context menu: a catcher over the viewer and the panel at the clamped point.
// Not "layer": inside the delegates that name means the delegate's own layer property.
Item {
    id: menuLayer
    required property ViewerController controller
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: menuLayer.controller.closeMenu()
    }
    GlassPanel {
        id: panel
        objectName: "viewerMenuPanel"
        x: menuLayer.controller.menuAt.x
        y: menuLayer.controller.menuAt.y
        width: 224
        height: 252
        radius: 14
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        shadow: true
        Column {
            anchors.fill: parent
            anchors.margins: 6
            Repeater {
                model: [
                    { icon: "M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12zM12 9a3 3 0 100 6 3 3 0 000-6z", label: "Показать в чате", act: "show" },
                    { icon: "M8 8h12v12H8zM4 4h12v2H6v10H4z", label: menuLayer.controller.menuForVideo ? "Копировать кадр" : "Копировать", act: "copy" },
                    { icon: "M14 5l7 7-7 7M21 12H9a6 6 0 00-6 6", label: "Переслать", act: "forward" },
                    { icon: "M12 4v11M7 10l5 5 5-5M5 20h14", label: "Сохранить как…", act: "save" },
                    { icon: "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13", label: "Удалить", act: "delete", danger: true },
                    { icon: "M6 6l12 12M18 6L6 18", label: "Закрыть", act: "close" }
                ]
                delegate: HoverButton {
                    id: entry
                    required property var modelData
                    width: 212; height: 40; radius: 10
                    padding: 0
                    hoverColor: modelData.danger ? Qt.rgba(1, 0.3, 0.3, 0.12) : ViewEnv.tokens.hover
                    onTapped: menuLayer.controller.runMenu(modelData.act)
                    Row {
                        x: 10; anchors.verticalCenter: parent.verticalCenter; spacing: 11
                        SvgIcon { path: entry.modelData.icon; size: 16; strokeWidth: 1.8; color: entry.modelData.danger ? "#FF5A5A" : ViewEnv.tokens.text }
                        Text { textFormat: Text.PlainText; text: ViewEnv.tr(entry.modelData.label, ViewEnv.localeRev); font.pixelSize: 14; color: entry.modelData.danger ? "#FF5A5A" : ViewEnv.tokens.text }
                    }
                }
            }
        }
    }
}
