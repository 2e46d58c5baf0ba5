import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Chat
import Zelmor.Features.Admin

// The desktop columns over the wallpaper: title bar, then the sidebar, its handle and the conversation.
Wallpaper {
    id: root
    readonly property real gap: ViewEnv.tokens.gap

    TitleBar {
        id: bar
        width: parent.width
    }
    Row {
        id: row
        x: root.gap
        y: bar.height + root.gap
        width: root.width - 2 * root.gap
        height: root.height - bar.height - 2 * root.gap

        GlassPanel {
            id: sidebar
            objectName: "sidebar"
            width: ShellLayout.sidebarWidth
            height: row.height
            fill: ViewEnv.tokens.panel
            borderColor: ViewEnv.tokens.border
            radius: ViewEnv.tokens.rad
            Sidebar {
                anchors.fill: parent
            }
        }
        SidebarResizeHandle {
            objectName: "sidebarHandle"
            gap: Math.max(6, root.gap)
            height: row.height
        }
        GlassPanel {
            objectName: "chatPanel"
            width: row.width - sidebar.width - Math.max(10, Math.max(6, root.gap))
            height: row.height
            fill: ViewEnv.tokens.panelChat
            borderColor: ViewEnv.tokens.border
            radius: ViewEnv.tokens.rad
            clip: true
            ChatPanel {
                anchors.fill: parent
            }
        }
    }
    ForwardPicker {
        anchors.fill: parent
    }
    ForwardOptions {
        anchors.fill: parent
    }
    ContextMenuOverlay {}
    AdminOverlay {
        anchors.fill: parent
    }
}
