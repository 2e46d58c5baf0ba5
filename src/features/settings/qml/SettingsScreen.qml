import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The settings overlay: a scrim that closes it, and the desktop window (at least 1000 px wide) or the narrow
// layout. Where the user is lives in the settings state, not here.
Item {
    id: root
    readonly property var settings: AppEnv.appState ? AppEnv.appState.settings : null
    readonly property bool wide: SettingsCatalog.desktop(width)

    Rectangle {
        objectName: "settingsScrim"
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: root
            onClicked: root.settings.closeSettings()
        }
    }
    Loader {
        objectName: "settingsDesktop"
        anchors.fill: parent
        anchors.margins: 24
        active: root.settings !== null && root.wide
        sourceComponent: SettingsDesktopWindow {}
    }
    Loader {
        objectName: "settingsNarrow"
        anchors.fill: parent
        active: root.settings !== null && !root.wide
        sourceComponent: SettingsMobileWindow {}
    }
}
