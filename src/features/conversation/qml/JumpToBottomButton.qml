import QtQuick
import Zelmor.Widgets

// The round chevron that scrolls to the newest message; shown while the newest row is out of view.
Item {
    id: root
    property bool atBottom: true
    signal tapped()

    objectName: "jumpToBottom"
    // For screen readers and the keyboard: a button to the newest message.
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: ViewEnv.tr("К новым сообщениям", ViewEnv.localeRev)
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()
    width: 44
    height: 44
    opacity: atBottom ? 0 : 1
    enabled: !atBottom

    Behavior on opacity {
        NumberAnimation {
            duration: 160
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: 22
        color: "#33000000"
    }
    Rectangle {
        anchors.fill: parent
        radius: 22
        color: ViewEnv.tokens.cardBg
        border.width: 1
        border.color: ViewEnv.tokens.border
        SvgIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            size: 18
            path: "M6 9l6 6 6-6"
            color: ViewEnv.tokens.text
            strokeWidth: 2
        }
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
