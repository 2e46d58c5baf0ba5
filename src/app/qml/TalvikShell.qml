import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Drawer

// What a signed-in user sees: the desktop layout with its overlay stack, or the narrow layout. Escape closes
// the topmost overlay; with none open the key goes on to whoever else wants it.
FocusScope {
    id: root
    focus: true
    Keys.onEscapePressed: event => event.accepted = AppEnv.appState !== null
                                                    && AppEnv.appState.overlays.closeTopOverlay()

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
