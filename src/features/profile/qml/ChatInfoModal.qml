import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// The chat info card: the information page, or the administration page its name routes to.
Item {
    id: root
    objectName: "chatInfoModal"
    property var app: AppEnv.appState
    property Component adminPages: null
    readonly property bool onInfo: chatInfo.page === "info" || adminPages === null
    readonly property var t: ViewEnv.tokens

    ChatInfoModel {
        id: chatInfo
        app: root.app
    }
    Rectangle {
        anchors.fill: parent
        color: root.t.scrim
        InputSink {
            screen: root
            onClicked: root.app.nav.closeModal()
        }
    }
    GlassPanel {
        id: panel
        anchors.centerIn: parent
        width: Math.min(420, root.width - 24)
        height: Math.min(root.height * 0.9, root.onInfo ? infoPage.implicitHeight : root.height * 0.9)
        fill: root.t.panelStrong
        borderColor: root.t.borderHi
        radius: 24
        clip: true
        MouseArea { anchors.fill: parent }
        Loader {
            objectName: "adminPage"
            anchors.fill: parent
            active: !root.onInfo
            sourceComponent: root.adminPages
            onLoaded: item.chatId = Qt.binding(() => chatInfo.chatId)
        }
        Flickable {
            anchors.fill: parent
            visible: root.onInfo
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
