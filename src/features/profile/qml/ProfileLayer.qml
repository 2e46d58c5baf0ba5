import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The profile dialog over the whole window while the state's modal is "profile", and the own profile's
// editor above it while that is open.
Item {
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.nav.modal === "profile"
        sourceComponent: ProfileModal {
            app: AppEnv.appState
        }
    }
    Loader {
        objectName: "editProfileLayer"
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.ownProfile.editOpen
        sourceComponent: EditProfileOverlay {}
    }
}
