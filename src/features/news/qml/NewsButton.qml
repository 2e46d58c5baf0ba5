import QtQuick
import Zelmor.Widgets

// The "Новости" pill of the narrow sign-in frame; it opens the full-window news screen.
Rectangle {
    id: root
    signal tapped()
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()
    FocusRing { controlRadius: root.radius }
    implicitWidth: label.implicitWidth + 28
    implicitHeight: 34
    radius: height / 2
    color: hover.hovered ? "#26FFFFFF" : "#1AFFFFFF"
    border.color: "#24FFFFFF"
    Text {
        id: label
        anchors.centerIn: parent
        text: ViewEnv.tr("Новости", ViewEnv.localeRev)
        color: "white"
        font: Style.mts(13, 600)
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: root.tapped() }
}
