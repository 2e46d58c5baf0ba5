import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// A call inside the main window: a floating panel moved by its header and resized by its corner grip, or on
// narrow windows a sheet dragged down to minimise; the call screen for a connected room or a one-to-one call,
// else the lobby. Draws only while the window holds the call's room and the call has not ended.
Item {
    id: root
    property var room: null
    property var screen: null
    property var devices: null
    property var callPalette: null
    property string title: ""
    property bool active: false
    property int seconds: 0
    property bool group: false
    property bool connected: false
    property bool ended: false
    property bool minimized: false
    property string error: ""
    property real topInset: 0
    readonly property alias geometry: geometry
    readonly property bool shown: root.room !== null && !root.ended
    signal minimiseRequested()
    signal joinRequested(bool mic, bool camera)
    signal cancelled()

    objectName: "callOverlay"
    visible: root.shown

    CallOverlayModel {
        id: geometry
        windowWidth: root.width
        windowHeight: root.height
        onMinimiseRequested: root.minimiseRequested()
    }

    Component {
        id: header
        Rectangle {
            objectName: "overlayHeader"
            property real inset: 0
            height: 36 + inset
            color: "#101016"
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#1E1E26"
            }
            Text {
                objectName: "overlayTitle"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: minimise.left
                y: parent.inset + (36 - height) / 2
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                color: "#C8C8D2"
                font: Style.ts(12.5)
                text: root.title + " · " + (root.active && root.callPalette ? root.callPalette.fmtCallDuration(root.seconds)
                                                                             : ViewEnv.tr("Вызов…", ViewEnv.localeRev))
            }
            Item {
                id: minimise
                objectName: "overlayMinimise"
                anchors.right: parent.right
                y: parent.inset
                width: 36
                height: 36
                SvgIcon {
                    anchors.centerIn: parent
                    size: 14; width: 14; height: 14
                    viewBox: "0 0 24 24"
                    strokeWidth: 1.8
                    color: "#9A9AA8"
                    path: "M6 9l6 6 6-6"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.minimiseRequested()
                }
            }
        }
    }

    Component {
        id: body
        Loader {
            anchors.fill: parent
            sourceComponent: root.connected || !root.group ? callView : lobbyView
        }
    }
    Component {
        id: callView
        CallScreen {
            screen: root.screen
            callPalette: root.callPalette
        }
    }
    Component {
        id: lobbyView
        CallLobby {
            title: root.title
            error: root.error
            devices: root.devices
            callPalette: root.callPalette
            onJoinRequested: (mic, camera) => root.joinRequested(mic, camera)
            onCancelled: root.cancelled()
        }
    }

    // Minimised: the body stays alive, out of sight and out of reach.
    Item {
        objectName: "overlayFloating"
        visible: !root.minimized && !geometry.narrow
        enabled: visible
        x: root.minimized ? 0 : geometry.panel.x
        y: root.minimized ? 0 : geometry.panel.y
        width: root.minimized ? 640 : geometry.panel.width
        height: root.minimized ? 480 : geometry.panel.height

        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: 18
            color: "#33000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            clip: true
            color: "#0B0B10"
            border.width: 1
            border.color: "#24242E"
            Loader {
                id: floatingHeader
                width: parent.width
                sourceComponent: header
                DragHandler {
                    target: null
                    property point last: Qt.point(0, 0)
                    onActiveChanged: last = Qt.point(0, 0)
                    onTranslationChanged: {
                        geometry.moveBy(translation.x - last.x, translation.y - last.y)
                        last = Qt.point(translation.x, translation.y)
                    }
                }
            }
            Loader {
                anchors.top: floatingHeader.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                active: root.shown && !geometry.narrow
                sourceComponent: body
            }
        }
        Item {
            objectName: "overlayGrip"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 22
            height: 22
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeFDiagCursor
                property point last: Qt.point(0, 0)
                onPressed: mouse => last = mapToItem(root, mouse.x, mouse.y)
                onPositionChanged: mouse => {
                    const p = mapToItem(root, mouse.x, mouse.y)
                    geometry.resizeBy(p.x - last.x, p.y - last.y)
                    last = p
                }
            }
        }
    }

    Rectangle {
        objectName: "overlaySheet"
        visible: !root.minimized && geometry.narrow
        enabled: visible
        y: geometry.sheetOffset
        width: root.width
        height: root.height
        color: "#0B0B10"
        Loader {
            id: sheetHeader
            width: parent.width
            sourceComponent: header
            onLoaded: item.inset = Qt.binding(() => root.topInset)
            DragHandler {
                target: null
                xAxis.enabled: false
                property real last: 0
                onActiveChanged: {
                    if (active) {
                        last = 0
                    } else {
                        geometry.releaseSheet(centroid.velocity.y)
                    }
                }
                onTranslationChanged: {
                    geometry.dragSheet(translation.y - last)
                    last = translation.y
                }
            }
        }
        Loader {
            anchors.top: sheetHeader.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            active: root.shown && geometry.narrow
            sourceComponent: body
        }
    }
}
