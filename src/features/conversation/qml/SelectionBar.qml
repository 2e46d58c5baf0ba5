import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// Over the top of the conversation while messages are selected: close, the count, forward, copy, delete.
// The actions do nothing while none is selected.
Rectangle {
    id: bar
    readonly property var app: AppEnv.appState
    readonly property int count: app ? app.overlays.selectedCount : 0
    signal askDelete(bool allowForEveryone)

    objectName: "selectionBar"
    height: 58
    color: ViewEnv.tokens.panelStrong
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    MouseArea {
        anchors.fill: parent
    }
    Row {
        x: 10
        height: parent.height
        spacing: 8
        BarButton {
            objectName: "selectionClose"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            icon: "M18 6 6 18M6 6l12 12"
            tint: ViewEnv.tokens.dim
            onTapped: bar.app.overlays.exitSelect()
        }
        Text {
            objectName: "selectionCount"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.width - 20 - 38 * 4 - 8 * 4
            text: bar.app ? ViewEnv.tr(bar.app.actions.countLabel(bar.count), ViewEnv.localeRev) : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: ViewEnv.tokens.text
            font: Style.ts(15, 700)
        }
        BarButton {
            objectName: "selectionForward"
            accessibleName: ViewEnv.tr("Переслать", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            opacity: bar.count > 0 ? 1 : 0.4
            icon: "M15 14l5-5-5-5M20 9H9.5A5.5 5.5 0 0 0 4 14.5V20"
            onTapped: if (bar.count > 0) bar.app.forwardSelected()
        }
        BarButton {
            objectName: "selectionCopy"
            accessibleName: ViewEnv.tr("Копировать", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            opacity: bar.count > 0 ? 1 : 0.4
            icon: "M9 9h11v11H9zM5 15H4V4h11v1"
            onTapped: if (bar.count > 0) bar.app.actions.copySelected()
        }
        BarButton {
            objectName: "selectionDelete"
            accessibleName: ViewEnv.tr("Удалить", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            opacity: bar.count > 0 ? 1 : 0.4
            icon: "M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14"
            tint: "#FF6B7E"
            danger: true
            onTapped: {
                if (bar.count === 0)
                    return
                if (bar.app.tags.isSavedActiveNow())
                    bar.app.actions.deleteSelected(true)
                else
                    bar.askDelete(bar.app.actions.selectionDeletableForEveryone())
            }
        }
    }
}
