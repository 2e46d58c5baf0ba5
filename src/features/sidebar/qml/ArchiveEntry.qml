import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// The archive's entry at the top of the list, or its back header inside the archive.
Rectangle {
    id: entry
    property SidebarModel sidebar: SidebarModel {}
    property bool compact: false
    property bool back: false

    objectName: back ? "archiveBack" : "archiveEntry"
    width: parent ? parent.width : 200
    height: compact ? 38 : (back ? 34 : 48)
    radius: 14
    color: mouse.containsMouse ? nav.hover : "transparent"

    NavColors {
        id: nav
    }
    ControlArea {
        id: mouse
        accessibleName: ViewEnv.tr(entry.back ? "Назад" : "Архив", ViewEnv.localeRev)
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: AppEnv.appState.folders.toggleArchivedView()
    }
    SvgIcon {
        id: icon
        x: entry.compact ? (entry.width - width) / 2 : (entry.back ? 8 : 9 + (34 - width) / 2)
        anchors.verticalCenter: parent.verticalCenter
        width: entry.compact ? 22 : (entry.back ? 18 : 19)
        height: width
        size: width
        path: entry.back ? "M15 18l-6-6 6-6" : "M3 4h18v4H3zM5 8v12h14V8M10 12h4"
        color: nav.icon
        strokeWidth: entry.back ? 2 : 1.8
    }
    Text {
        visible: !entry.compact
        x: entry.back ? icon.x + icon.width + 10 : 53
        anchors.verticalCenter: parent.verticalCenter
        text: ViewEnv.tr("Архив", ViewEnv.localeRev)
        font: Style.ts(entry.back ? 13 : 12.5, entry.back ? 600 : 500)
        color: nav.fg
    }
    Text {
        objectName: "archiveCount"
        visible: !entry.compact && !entry.back
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        text: entry.sidebar.archivedCount
        textFormat: Text.PlainText
        font: Style.ts(10)
        color: nav.time
    }
}
