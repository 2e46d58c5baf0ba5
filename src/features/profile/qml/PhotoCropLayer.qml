import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Profile

// The window's photo cropper: the card over a scrim while one is open; a tap on the scrim cancels it.
Item {
    id: root
    objectName: "photoCropLayer"
    readonly property PhotoCropModel model: PhotoCropHost.current
    visible: opacity > 0
    opacity: model ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 220 } }

    Rectangle {
        objectName: "photoCropScrim"
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: if (root.model) root.model.cancel()
        }
    }
    Loader {
        anchors.centerIn: parent
        active: root.model !== null
        sourceComponent: PhotoCropCard { model: root.model }
    }
}
