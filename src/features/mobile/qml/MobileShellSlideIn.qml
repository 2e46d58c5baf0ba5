import QtQuick
import Zelmor.Widgets

// A page that slides in from the right over 280 ms while open and out when closed; it is made only while
// open or still moving (or for good with keepBuilt). With swipeBack a quick rightward drag from the left edge
// asks to close it. Without `animated` it comes and goes at once.
Item {
    id: root
    property bool open: false
    property bool animated: true
    property bool keepBuilt: false
    property bool swipeBack: false
    property Component page: null
    property real progress: open ? 1 : 0
    signal swipedBack()

    visible: progress > 0
    Behavior on progress {
        enabled: root.animated && !ViewEnv.reduceMotion
        NumberAnimation { duration: 280; easing.type: Easing.OutCubic }
    }
    SystemAwareHorizontalDrag {
        anchors.fill: parent
        active: root.swipeBack && root.open
        edgeWidth: 40
        direction: SystemAwareHorizontalDrag.Right
        onEnded: velocity => { if (velocity > 250) root.swipedBack() }
        Loader {
            objectName: root.objectName + "Content"
            x: (1 - root.progress) * root.width
            width: root.width
            height: root.height
            active: root.open || root.progress > 0 || root.keepBuilt
            sourceComponent: root.page
        }
    }
}
