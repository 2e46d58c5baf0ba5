import QtQuick
import Zelmor.Widgets
import Zelmor.Features.MobileChat

// A bottom sheet frame: a scrim that follows the open progress and closes on a tap, and a panel sliding up
// from below whose handle (and header) drag it down to close. The content scrolls when it does not fit.
Item {
    id: root
    // 0 closed .. 1 open, driven by the shell.
    property real progress: 0
    property real radius: 22
    // Lifts the panel off the bottom edge (on top of the bottom safe inset).
    property real padding: 0
    property real bottomInset: 0
    property real maxHeight: height
    property real contentSide: 0
    property real contentTop: 0
    property real contentBottom: 0
    property bool showHandle: true
    property Component header: null
    default property alias content: body.data
    readonly property alias drag: dragState
    signal closeRequested()

    readonly property real p: Math.max(0, Math.min(1, progress))
    readonly property real eased: 1 - Math.pow(1 - p, 3)

    MobileSheetDrag {
        id: dragState
        onCloseRequested: root.closeRequested()
    }
    Rectangle {
        objectName: "sheetScrim"
        anchors.fill: parent
        color: ViewEnv.dark ? "#8C04020A" : "#66201450"
        opacity: root.p
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeRequested()
        }
    }
    MGlass {
        id: panel
        objectName: "sheetPanel"
        readonly property real shown: Math.min(root.maxHeight, grip.height + root.contentTop + body.childrenRect.height
                                                                 + root.contentBottom)
        property real dragOffset: dragState.offset
        Behavior on dragOffset {
            enabled: !dragState.dragging && !ViewEnv.reduceMotion
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
        width: root.width
        // The corners below the edge stay out of sight: only the top ones are rounded.
        height: shown + radius
        radius: root.radius
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        y: root.height - root.padding - root.bottomInset - shown + shown * (1 - root.eased) + dragOffset
        // Taps on the panel stay on the panel.
        MouseArea {
            width: panel.width
            height: panel.shown
        }
        Column {
            id: grip
            objectName: "sheetGrip"
            width: panel.width
            Item {
                visible: root.showHandle
                width: parent.width
                height: 16
                Rectangle {
                    objectName: "sheetHandle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    width: 36
                    height: 4
                    radius: 2
                    color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(28 / 255, 21 / 255, 50 / 255, 0.22)
                }
            }
            Loader {
                width: parent.width
                sourceComponent: root.header
            }
            DragHandler {
                id: dragHandler
                property real lastY: 0
                property real speed: 0
                target: null
                xAxis.enabled: false
                enabled: !ViewEnv.reduceMotion
                onActiveChanged: active ? lastY = 0 : dragState.end(speed)
                onTranslationChanged: { speed = centroid.velocity.y; dragState.update(translation.y - lastY); lastY = translation.y }
                onCanceled: dragState.cancel()
            }
        }
        Flickable {
            objectName: "sheetContent"
            y: grip.height + root.contentTop
            x: root.contentSide
            width: panel.width - 2 * root.contentSide
            height: panel.shown - y - root.contentBottom
            contentWidth: width
            contentHeight: body.childrenRect.height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Item {
                id: body
                width: parent.width
            }
        }
    }
}
