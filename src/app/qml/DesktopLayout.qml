import QtQuick
import Zelmor
import Zelmor.Widgets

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
            HoverButton {
                objectName: "menuButton"
                x: 8
                y: 8
                width: 38
                height: 38
                radius: 12
                hoverColor: ViewEnv.tokens.hover
                onTapped: ViewEnv.appState.nav.openDrawer()
                SvgIcon {
                    width: 20
                    height: 20
                    size: 20
                    path: "M4 7h16M4 12h16M4 17h16"
                    color: ViewEnv.tokens.text
                    strokeWidth: 1.9
                }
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
        }
    }
}
