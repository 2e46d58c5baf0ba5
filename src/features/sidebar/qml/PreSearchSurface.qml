import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// While the search field has focus and nothing is typed: recent picks (removable) and suggestions.
Flickable {
    id: surface
    property SidebarModel sidebar: SidebarModel {}
    property real sideInset: 8
    readonly property var recent: sidebar.recentRows
    readonly property var suggested: sidebar.suggestedRows

    contentHeight: column.implicitHeight + 14
    clip: true

    NavColors {
        id: nav
    }
    Column {
        id: column
        x: surface.sideInset
        width: surface.width - 2 * surface.sideInset
        Text {
            visible: surface.recent.length > 0
            leftPadding: 8
            topPadding: 12
            bottomPadding: 6
            text: ViewEnv.tr("Недавние", ViewEnv.localeRev).toUpperCase()
            textFormat: Text.PlainText
            font: Style.ts(10, 700)
            color: nav.icon
        }
        Repeater {
            model: surface.recent
            delegate: SurfaceRow {
                required property var modelData
                entry: modelData
                removable: true
                sidebar: surface.sidebar
                width: column.width
            }
        }
        Text {
            visible: surface.suggested.length > 0
            leftPadding: 8
            topPadding: 12
            bottomPadding: 6
            text: ViewEnv.tr("Предложения", ViewEnv.localeRev).toUpperCase()
            textFormat: Text.PlainText
            font: Style.ts(10, 700)
            color: nav.icon
        }
        Repeater {
            model: surface.suggested
            delegate: SurfaceRow {
                required property var modelData
                entry: modelData
                sidebar: surface.sidebar
                width: column.width
            }
        }
        Text {
            objectName: "preSearchEmpty"
            visible: surface.recent.length === 0 && surface.suggested.length === 0
            width: column.width
            topPadding: 30
            horizontalAlignment: Text.AlignHCenter
            text: ViewEnv.tr("Начните вводить, чтобы искать", ViewEnv.localeRev)
            font: Style.ts(12.5)
            color: nav.prev
        }
    }
}
