import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The profile dialog over the whole window while the state's modal is "profile".
Loader {
    active: AppEnv.appState !== null && AppEnv.appState.nav.modal === "profile"
    sourceComponent: ProfileModal {
        app: AppEnv.appState
    }
}
