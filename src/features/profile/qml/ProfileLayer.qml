import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The profile dialog over the whole window while the state's modal is "profile", and the own profile's
// editor above it while that is open.
Item {
    id: root
    // The activity card the window hands in (its module sits above this one); it gets `activity`, the card's map.
    property Component activityCard: null
    Loader {
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.nav.modal === "profile"
        // By its file, so a window that never shows a profile never compiles it.
        Component.onCompleted: setSource("ProfileModal.qml", {
            app: Qt.binding(() => AppEnv.appState),
            activityCard: Qt.binding(() => root.activityCard)
        })
    }
    Loader {
        objectName: "editProfileLayer"
        anchors.fill: parent
        active: AppEnv.appState !== null && AppEnv.appState.ownProfile.editOpen
        source: "EditProfileOverlay.qml"
    }
}
