import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The floating bar of the media selection: leave, the count, forward, delete.
Rectangle {
    id: root
    property var app: AppEnv.appState
    readonly property var t: ViewEnv.tokens
    width: row.implicitWidth + 16
    height: 50
    radius: 16
    color: root.t.panelStrong
    border.color: root.t.borderHi
    MouseArea { anchors.fill: parent }
    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        HoverButton {
            objectName: "selectionExit"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            width: 32
            height: 32
            radius: 10
            hoverColor: root.t.hover
            onTapped: root.app.profile.exitProfileSelection()
            SvgIcon { path: "M6 6l12 12M18 6 6 18"; size: 14; color: root.t.dim }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "selectionLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: ViewEnv.tr(root.app.profile.selectionLabel, ViewEnv.localeRev)
            color: root.t.text
            font: Style.ts(13.5, 600)
        }
        ProfileBarAction {
            objectName: "selectionForward"
            label: ViewEnv.tr("Переслать", ViewEnv.localeRev)
            icon: "M14 5l7 7-7 7M21 12H9a6 6 0 0 0-6 6"
            tint: root.t.accentText
            onTapped: root.app.profile.forwardProfileSel()
        }
        ProfileBarAction {
            objectName: "selectionDelete"
            label: ViewEnv.tr("Удалить", ViewEnv.localeRev)
            icon: "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13"
            tint: "#E8657A"
            onTapped: root.app.profile.deleteProfileSel()
        }
    }
}
