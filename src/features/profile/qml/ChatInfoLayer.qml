import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The chat info dialog over the whole window while the state's modal is "chatInfo".
Loader {
    id: root
    // The administration pages by page name (see ChatInfoModel.pageFor), each a Component taking `chatId`
    // and `adminsOnly`; a page without one shows the information page.
    property var pages: ({})
    active: AppEnv.appState !== null && AppEnv.appState.nav.modal === "chatInfo"
    sourceComponent: ChatInfoModal {
        pages: root.pages
    }
}
