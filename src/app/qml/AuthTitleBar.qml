import QtQuick
import Zelmor

// The bare title bar above the sign-in screens: only the window buttons, the same drag and double click.
Item {
    height: 34

    MouseArea {
        // The handler sits on the area itself so it sees presses before the area takes them.
        anchors.fill: parent
        onDoubleClicked: WindowControls.toggleMaximize()
        DragHandler {
            target: null
            onActiveChanged: if (active) WindowControls.startDrag()
        }
    }
    Row {
        anchors.right: parent.right
        WinBtn {
            icon: "M1 6h10"
            iconColor: "#99FFFFFF"
            hoverFill: "#14FFFFFF"
            accessibleName: ViewEnv.tr("Свернуть", ViewEnv.localeRev)
            onTapped: WindowControls.minimize()
        }
        WinBtn {
            icon: "M1.5 1.5h9v9h-9Z"
            iconSize: 10
            iconColor: "#99FFFFFF"
            hoverFill: "#14FFFFFF"
            accessibleName: ViewEnv.tr("Развернуть", ViewEnv.localeRev)
            onTapped: WindowControls.toggleMaximize()
        }
        WinBtn {
            icon: "M1.5 1.5 10.5 10.5M10.5 1.5 1.5 10.5"
            iconColor: "#99FFFFFF"
            hoverFill: "#E81123"
            hoverIconColor: "white"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            onTapped: WindowControls.close()
        }
    }
}
