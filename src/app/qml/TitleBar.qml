import QtQuick
import Zelmor
import Zelmor.Widgets

// The shell's own title bar: drag moves the window, a double click maximises or restores it.
Rectangle {
    id: root
    objectName: "titleBar"
    height: 34
    color: ViewEnv.tokens.titlebar

    MouseArea {
        // The handler sits on the area itself so it sees presses before the area takes them.
        anchors.fill: parent
        onDoubleClicked: WindowControls.toggleMaximize()
        DragHandler {
            target: null
            onActiveChanged: if (active) WindowControls.startDrag()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: 12
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 4
            color: ViewEnv.tokens.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Zelmor Chat"
            color: ViewEnv.tokens.dim
            font: Style.ts(12, 500)
        }
    }
    Row {
        anchors.right: parent.right
        WinBtn {
            objectName: "minimizeButton"
            accessibleName: ViewEnv.tr("Свернуть", ViewEnv.localeRev)
            icon: "M1 6h10"
            iconColor: ViewEnv.tokens.dim
            hoverFill: ViewEnv.tokens.hover
            onTapped: WindowControls.minimize()
        }
        WinBtn {
            objectName: "maximizeButton"
            accessibleName: ViewEnv.tr("Развернуть", ViewEnv.localeRev)
            icon: "M1.5 1.5h9v9h-9Z"
            iconSize: 10
            iconColor: ViewEnv.tokens.dim
            hoverFill: ViewEnv.tokens.hover
            onTapped: WindowControls.toggleMaximize()
        }
        WinBtn {
            objectName: "closeButton"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            icon: "M1.5 1.5 10.5 10.5M10.5 1.5 1.5 10.5"
            iconColor: ViewEnv.tokens.dim
            hoverFill: "#E81123"
            hoverIconColor: "white"
            onTapped: WindowControls.close()
        }
    }
}
