import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// One participant of the panel: avatar, name and state, status marks; another participant's row opens on a
// tap to the volume slider and the listening actions. A right click or a long press asks for the menu.
Rectangle {
    id: root
    required property string identity
    required property string name
    required property string initials
    required property string gradient
    required property string subtitle
    required property bool speaking
    required property bool micOff
    required property bool mutedForMe
    required property bool sharing
    required property bool cameraOn
    required property real volume
    required property bool videoHidden
    required property bool isLocal
    required property bool expanded
    required property int index
    property var panelModel: null
    // The list the row is in: one Tab stop walked by Up and Down.
    property Item rowsView: null
    property var callPalette: null
    readonly property color accent: root.callPalette ? root.callPalette.accent : "#A28CFF"
    readonly property color brand: root.callPalette ? root.callPalette.brand : "#7C5CFF"
    readonly property bool hovered: rowArea.containsMouse
    signal moreRequested(string identity, point globalPos)

    objectName: "participantRow_" + root.identity
    height: line.height + (controls.visible ? controls.height : 0)
    color: root.hovered || root.expanded ? "#1E1E26" : "transparent"

    Item {
        id: line
        width: parent.width
        height: 48
        ListRowArea {
            id: rowArea
            rows: root.rowsView
            rowIndex: root.index
            anchors.margins: 0
            cursorShape: Qt.PointingHandCursor
            expandable: true
            expanded: root.expanded
            Keys.onPressed: event => {
                event.accepted = Access.isMenuKey(event.key, event.modifiers)
                if (event.accepted)
                    root.moreRequested(root.identity, rowArea.mapToGlobal(rowArea.width / 2, rowArea.height / 2))
            }
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            pressAndHoldInterval: 500
            onPressed: mouse => { if (mouse.button === Qt.RightButton) root.moreRequested(root.identity, mapToGlobal(mouse.x, mouse.y)) }
            onPressAndHold: mouse => root.moreRequested(root.identity, mapToGlobal(mouse.x, mouse.y))
            onClicked: mouse => { if (!mouse || mouse.button === Qt.LeftButton) root.panelModel.toggleExpanded(root.identity) }
        }
        GradAvatar {
            id: avatar
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            diameter: 30
            gradient: root.gradient
            initials: root.initials
        }
        Column {
            x: avatar.x + avatar.width + 10
            width: marks.x - x - 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "participantName"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: "#F1F1F5"
                font: Style.ts(13, 600)
                text: root.name
            }
            Text {
                objectName: "participantSubtitle"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: "#8E8E9C"
                font: Style.ts(11)
                text: root.subtitle
            }
        }
        Row {
            id: marks
            objectName: "participantMarks"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Equalizer {
                objectName: "markSpeaking"
                visible: root.speaking
                anchors.verticalCenter: parent.verticalCenter
                active: true
                barHeight: 12
                color: root.accent
            }
            SvgIcon {
                objectName: "markSharing"
                visible: root.sharing
                size: 14; width: 14; height: 14
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: root.accent
                path: "M3 4h18v12H3ZM8 20h8M12 16v4"
            }
            SvgIcon {
                objectName: "markCamera"
                visible: root.cameraOn && !root.sharing
                size: 14; width: 14; height: 14
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: "#8E8E9C"
                path: "M3 7h12v10H3ZM15 10l6-3v10l-6-3"
            }
            SvgIcon {
                objectName: root.mutedForMe ? "markMutedForMe" : root.micOff ? "markMicOff" : "markMic"
                size: 14; width: 14; height: 14
                viewBox: "0 0 24 24"
                strokeWidth: 1.8
                color: root.mutedForMe || root.micOff ? "#FF7A8A" : root.speaking ? root.accent : "#8E8E9C"
                path: root.mutedForMe ? "M11 5 6 9H2v6h4l5 4ZM22 9l-6 6M16 9l6 6"
                      : "M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3"
                        + (root.micOff ? "M4 4l16 16" : "")
            }
        }
    }
    Column {
        id: controls
        objectName: "participantControls"
        visible: root.expanded && !root.isLocal
        y: line.height
        x: 12
        width: parent.width - 24
        spacing: 8
        bottomPadding: 10
        Item {
            width: parent.width
            height: 16
            Text {
                textFormat: Text.PlainText
                color: "#8E8E9C"
                font: Style.ts(11.5)
                text: ViewEnv.tr("Громкость", ViewEnv.localeRev)
            }
            Text {
                objectName: "volumePercent"
                anchors.right: parent.right
                textFormat: Text.PlainText
                color: root.accent
                font: Style.ts(11.5, 600)
                text: Math.round(root.volume * 100) + "%"
            }
        }
        Item {
            id: slider
            objectName: "volumeSlider"
            width: parent.width
            height: 14
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 4
                radius: 2
                color: "#34343E"
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, root.volume / 2 * parent.width)
                height: 4
                radius: 2
                color: root.brand
            }
            Rectangle {
                objectName: "volumeThumb"
                x: root.panelModel ? root.panelModel.thumbX(root.volume, slider.width) : 0
                width: 12
                height: 12
                radius: 6
                anchors.verticalCenter: parent.verticalCenter
                color: "#F1F1F5"
            }
            ControlArea {
                objectName: "volumeSliderArea"
                accessibleRole: Accessible.Slider
                accessibleName: ViewEnv.tr("Громкость", ViewEnv.localeRev)
                anchors.fill: parent
                cursorShape: Qt.ArrowCursor
                preventStealing: true
                // The arrows step it as the wheel does.
                Keys.onLeftPressed: root.panelModel.scrollVolume(root.identity, true)
                Keys.onRightPressed: root.panelModel.scrollVolume(root.identity, false)
                onPressed: mouse => root.panelModel.setVolume(root.identity, root.panelModel.volumeAt(mouse.x, slider.width))
                onPositionChanged: mouse => root.panelModel.setVolume(root.identity, root.panelModel.volumeAt(mouse.x, slider.width))
                onDoubleClicked: root.panelModel.setVolume(root.identity, 1)
                onWheel: wheel => root.panelModel.scrollVolume(root.identity, wheel.angleDelta.y < 0)
            }
        }
        Item {
            width: parent.width
            height: 30
            Row {
                spacing: 7
                MiniAction {
                    objectName: "actionMute"
                    label: root.mutedForMe ? ViewEnv.tr("Включить звук", ViewEnv.localeRev) : ViewEnv.tr("Заглушить", ViewEnv.localeRev)
                    active: root.mutedForMe
                    icon: root.mutedForMe ? "M11 5 6 9H2v6h4l5 4ZM15.5 8.5a5 5 0 0 1 0 7M19 5a10 10 0 0 1 0 14"
                                          : "M11 5 6 9H2v6h4l5 4ZM22 9l-6 6M16 9l6 6"
                    onTapped: root.panelModel.toggleMuted(root.identity)
                }
                MiniAction {
                    objectName: "actionHideVideo"
                    label: root.videoHidden ? ViewEnv.tr("Показать видео", ViewEnv.localeRev) : ViewEnv.tr("Скрыть видео", ViewEnv.localeRev)
                    active: root.videoHidden
                    icon: root.videoHidden ? "M3 7h12v10H3ZM15 10l6-3v10l-6-3"
                                           : "M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12ZM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6M3 3l18 18"
                    onTapped: root.panelModel.toggleVideoHidden(root.identity)
                }
            }
            MiniAction {
                objectName: "actionMore"
                label: ViewEnv.tr("Ещё", ViewEnv.localeRev)
                anchors.right: parent.right
                icon: "M5 11h2v2H5ZM11 11h2v2h-2ZM17 11h2v2h-2Z"
                onPressedAt: pos => root.moreRequested(root.identity, pos)
            }
        }
    }
}
