import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// The chat info card: the information page, or the administration page its name routes to.
Item {
    id: root
    objectName: "chatInfoModal"
    property var app: AppEnv.appState
    property var pages: ({})
    readonly property var t: ViewEnv.tokens

    ChatInfoModel {
        id: chatInfo
        app: root.app
    }
    Rectangle {
        anchors.fill: parent
        color: root.t.scrim
        MouseArea {
            anchors.fill: parent
            onClicked: root.app.nav.closeModal()
        }
    }
    GlassPanel {
        id: panel
        anchors.centerIn: parent
        width: Math.min(420, root.width - 24)
        height: Math.min(root.height * 0.9, chatInfo.page === "info" ? infoPage.implicitHeight : root.height * 0.9)
        fill: root.t.panelStrong
        borderColor: root.t.borderHi
        radius: 24
        clip: true
        MouseArea { anchors.fill: parent }
        Loader {
            objectName: "adminPage"
            anchors.fill: parent
            active: chatInfo.page !== "info" && root.pages[chatInfo.page] !== undefined
            sourceComponent: root.pages[chatInfo.page] !== undefined ? root.pages[chatInfo.page] : null
        }
        Flickable {
            anchors.fill: parent
            visible: chatInfo.page === "info" || root.pages[chatInfo.page] === undefined
            contentHeight: infoPage.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ChatInfoPage {
                id: infoPage
                objectName: "infoPage"
                width: panel.width
                app: root.app
                info: chatInfo
            }
        }
    }
}
