import QtQuick
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The settings layers of a window's shell: the settings screen while it is open, and the sub-window above it
// while a page is chosen.
Item {
    id: root
    readonly property var settings: AppEnv.appState ? AppEnv.appState.settings : null
    Loader {
        objectName: "settingsScreenLayer"
        anchors.fill: parent
        active: root.settings !== null && root.settings.settingsOpen
        source: "SettingsScreen.qml"
    }
    Loader {
        objectName: "settingsSubLayer"
        anchors.fill: parent
        active: root.settings !== null && root.settings.settingsSub !== ""
        source: "SettingsSubWindow.qml"
    }
    // The two-factor set-up above every settings layer; a fresh dialog state per opening.
    Loader {
        objectName: "totpSetupLayer"
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.ownProfile.totpSetupOpen
        source: "TotpSetup.qml"
    }
}
