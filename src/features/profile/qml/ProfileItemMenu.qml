import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// The item menu of the shared media: jump, forward, delete (when allowed), select.
Item {
    id: root
    objectName: "profileItemMenu"
    property var app: AppEnv.appState
    property point anchor: Qt.point(0, 0)
    property string itemKey: ""
    property bool mayDelete: false
    readonly property var t: ViewEnv.tokens
    readonly property int entries: mayDelete ? 4 : 3
    readonly property point place: rules.menuPosition(anchor.x, anchor.y, width, height, entries)
    signal closeRequested()

    ProfileCard {
        id: rules
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: root.closeRequested()
    }
    Rectangle {
        objectName: "menuPanel"
        x: root.place.x
        y: root.place.y
        width: 230
        height: root.entries * 38 + 12
        radius: 14
        color: root.t.panelStrong
        border.color: root.t.borderHi
        MouseArea { anchors.fill: parent }
        Column {
            x: 6
            y: 6
            width: parent.width - 12
            ProfileMenuItem {
                objectName: "menuJump"
                width: parent.width
                icon: "M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12Zm10-3a3 3 0 1 0 0 6 3 3 0 0 0 0-6Z"
                label: ViewEnv.tr("Перейти к сообщению", ViewEnv.localeRev)
                onTapped: { root.closeRequested(); root.app.profile.jumpToProfileItem(root.itemKey) }
            }
            ProfileMenuItem {
                objectName: "menuForward"
                width: parent.width
                icon: "M14 5l7 7-7 7M21 12H9a6 6 0 0 0-6 6"
                label: ViewEnv.tr("Переслать", ViewEnv.localeRev)
                onTapped: { root.closeRequested(); root.app.profile.forwardProfileItem(root.itemKey) }
            }
            ProfileMenuItem {
                objectName: "menuDelete"
                width: parent.width
                visible: root.mayDelete
                icon: "M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13"
                label: ViewEnv.tr("Удалить", ViewEnv.localeRev)
                onTapped: { root.closeRequested(); root.app.profile.deleteProfileItem(root.itemKey) }
            }
            ProfileMenuItem {
                objectName: "menuSelect"
                width: parent.width
                icon: "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18Zm-4 9 3 3 5-6"
                label: ViewEnv.tr("Выделить", ViewEnv.localeRev)
                onTapped: { root.closeRequested(); root.app.profile.enterProfileSelection(root.itemKey) }
            }
        }
    }
}
