import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The chat info dialog over the whole window while the state's modal is "chatInfo".
Loader {
    id: root
    // The administration pages (a Component taking `chatId` that shows the page the state names), handed in
    // by the window, which sees the administration module; without it every page name shows the information.
    property Component adminPages: null
    active: AppEnv.appState !== null && AppEnv.appState.nav.modal === "chatInfo"
    // By its file, so a window that never shows a chat's info never compiles it.
    Component.onCompleted: setSource("ChatInfoModal.qml", { adminPages: Qt.binding(() => root.adminPages) })
}
