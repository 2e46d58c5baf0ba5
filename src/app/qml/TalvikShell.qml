import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Drawer

// What a signed-in user sees: the desktop layout with its overlay stack, or the narrow layout.
Item {
    id: root

    Binding {
        target: ShellLayout
        property: "windowWidth"
        value: root.width
    }
    Loader {
        anchors.fill: parent
        active: ShellLayout.desktop
        sourceComponent: DesktopLayout {}
    }
    Loader {
        anchors.fill: parent
        active: !ShellLayout.desktop
        sourceComponent: NarrowShellPlaceholder {}
    }
    AppDrawer {
        anchors.fill: parent
        visible: ShellLayout.desktop
    }
    E2eeUnlockOverlay {}
}
