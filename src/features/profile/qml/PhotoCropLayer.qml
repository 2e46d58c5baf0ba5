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
        InputSink {
            screen: root
            onClicked: if (root.model) root.model.cancel()
        }
    }
    // By file: every window holds this layer, and the card brings in Qt Quick Controls and the graphical
    // effects, which only a crop needs.
    Loader {
        anchors.centerIn: parent
        active: root.model !== null
        source: "PhotoCropCard.qml"
        onLoaded: item.model = Qt.binding(() => root.model)
    }
}
