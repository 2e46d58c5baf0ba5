import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The floating menu of a call window over the whole window: a layer that takes every click outside the panel
// (and closes the menu), and the dark panel of entries placed by the menu model. Escape closes it; a panel
// taller than the window scrolls.
Item {
    id: shade
    property var menu: null
    property var callPalette: null
    readonly property color accent: shade.callPalette ? shade.callPalette.accent : "#A28CFF"
    readonly property bool open: shade.menu !== null && shade.menu.open
    property Item returnFocus: null
    visible: shade.open

    onWidthChanged: if (shade.menu) shade.menu.viewWidth = shade.width
    onHeightChanged: if (shade.menu) shade.menu.viewHeight = shade.height
    onMenuChanged: if (shade.menu) { shade.menu.viewWidth = shade.width; shade.menu.viewHeight = shade.height }
    // Escape must reach the panel; the keys go back where they were once the menu closes.
    onOpenChanged: {
        if (shade.open) {
            shade.returnFocus = shade.Window.activeFocusItem
            panel.forceActiveFocus()
        } else if (shade.returnFocus) {
            shade.returnFocus.forceActiveFocus()
            shade.returnFocus = null
        }
    }

    // Every new menu starts at its top.
    Connections {
        target: shade.menu
        function onModelReset() { flick.contentY = 0 }
    }

    MouseArea {
        objectName: "callMenuCatcher"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: shade.menu.close()
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        x: panel.x - 3
        y: panel.y + 2
        width: panel.width + 6
        height: panel.height + 6
        radius: 15
        color: "#40000000"
    }

    Rectangle {
        id: panel
        objectName: "callMenuPanel"
        x: shade.menu ? shade.menu.menuX : 0
        y: shade.menu ? shade.menu.menuY : 0
        width: shade.menu ? shade.menu.menuWidth : 244
        height: Math.max(0, Math.min(column.height + 10, shade.height - panel.y - 8))
        radius: 12
        color: "#1A1A22"
        border.width: 1
        border.color: "#2E2E38"
        Keys.onEscapePressed: shade.menu.close()
        Component.onCompleted: Access.holdTab(panel, true)
        // A press on the panel itself must not fall through to the layer below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
        }

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 5
            contentHeight: column.height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: column
                width: parent.width
                Repeater {
                    model: shade.menu
                    delegate: Loader {
                        id: entry
                        required property int index
                        required property string kind
                        required property string icon
                        required property string label
                        required property bool danger
                        required property bool disabled
                        required property bool checked
                        required property string hint
                        required property bool selected
                        required property real value
                        required property string percent
                        required property string initials
                        required property string gradient
                        required property bool enabled
                        objectName: "menuEntry_" + entry.index
                        width: column.width
                        sourceComponent: {
                            switch (entry.kind) {
                            case "section": return section
                            case "separator": return separator
                            case "radio": return radio
                            case "slider": return slider
                            case "header": return header
                            default: return item
                            }
                        }

                        Component {
                            id: section
                            Item {
                                height: 22
                                Text {
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: entry.label.toUpperCase()
                                    color: "#8A8698"
                                    font.pixelSize: 10
                                    font.bold: true
                                    font.letterSpacing: 0.5
                                }
                            }
                        }
                        Component {
                            id: separator
                            Item {
                                height: 11
                                Rectangle {
                                    x: 6
                                    y: 5
                                    width: parent.width - 12
                                    height: 1
                                    color: "#2A2A33"
                                }
                            }
                        }
                        Component {
                            id: item
                            CallMenuRow {
                                height: 32
                                active: entry.enabled
                                onTapped: shade.menu.activate(entry.index)
                                Row {
                                    x: 10
                                    width: parent.width - 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 9
                                    SvgIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        size: 16
                                        width: 16
                                        height: 16
                                        viewBox: "0 0 24 24"
                                        strokeWidth: 1.8
                                        color: entry.danger ? "#FF7A8A" : "#A9A3C9"
                                        path: entry.icon
                                    }
                                    Text {
                                        objectName: "menuLabel"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.max(0, parent.width - 25 - (hintText.visible ? hintText.width + 9 : 0)
                                                        - (tick.visible ? 23 : 0))
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                        text: entry.label
                                        color: entry.danger ? "#FF7A8A" : entry.disabled ? "#6B6878" : "#E8E8EE"
                                        font.pixelSize: 13
                                    }
                                    Text {
                                        id: hintText
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: entry.hint !== ""
                                        textFormat: Text.PlainText
                                        text: entry.hint
                                        color: "#6B6878"
                                        font.pixelSize: 11
                                    }
                                    SvgIcon {
                                        id: tick
                                        objectName: "menuCheck"
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: entry.checked
                                        size: 14
                                        width: 14
                                        height: 14
                                        viewBox: "0 0 24 24"
                                        strokeWidth: 2.2
                                        color: shade.accent
                                        path: "M5 12l5 5 9-10"
                                    }
                                }
                            }
                        }
                        Component {
                            id: header
                            CallMenuRow {
                                height: 46
                                active: true
                                onTapped: shade.menu.activate(entry.index)
                                Row {
                                    x: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 9
                                    GradAvatar {
                                        anchors.verticalCenter: parent.verticalCenter
                                        diameter: 30
                                        initialsSize: 11
                                        gradient: entry.gradient
                                        initials: entry.initials
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: column.width - 8 - 30 - 9 - 10
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                        text: entry.label
                                        color: "#F2F2F5"
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                    }
                                }
                            }
                        }
                        Component {
                            id: radio
                            CallMenuRow {
                                height: 30
                                active: true
                                onTapped: shade.menu.activate(entry.index)
                                Rectangle {
                                    id: ring
                                    objectName: "menuRadio"
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 13
                                    height: 13
                                    radius: 6.5
                                    color: entry.selected ? shade.accent : "transparent"
                                    border.width: 1.5
                                    border.color: entry.selected ? shade.accent : "#6B6878"
                                    Rectangle {
                                        anchors.centerIn: parent
                                        visible: entry.selected
                                        width: 4
                                        height: 4
                                        radius: 2
                                        color: "#0B0B10"
                                    }
                                }
                                Text {
                                    x: ring.x + ring.width + 9
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.max(0, parent.width - x - 10 - (radioHint.visible ? radioHint.width + 9 : 0))
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    text: entry.label
                                    color: "#E8E8EE"
                                    font.pixelSize: 13
                                }
                                Text {
                                    id: radioHint
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: entry.hint !== ""
                                    textFormat: Text.PlainText
                                    text: entry.hint
                                    color: "#6B6878"
                                    font.pixelSize: 11
                                }
                            }
                        }
                        Component {
                            id: slider
                            Item {
                                height: 44
                                Text {
                                    id: sliderLabel
                                    x: 10
                                    y: 4
                                    width: parent.width - 20 - percentText.width
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    text: entry.label
                                    color: "#E8E8EE"
                                    font.pixelSize: 12
                                }
                                Text {
                                    id: percentText
                                    objectName: "menuPercent"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    y: 4
                                    textFormat: Text.PlainText
                                    text: entry.percent
                                    color: shade.accent
                                    font.pixelSize: 12
                                }
                                Item {
                                    id: track
                                    objectName: "menuTrack"
                                    x: 10
                                    y: sliderLabel.y + sliderLabel.height + 7
                                    width: parent.width - 20
                                    height: 14
                                    readonly property real filled: entry.value / 2 * track.width
                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: parent.width
                                        height: 4
                                        radius: 2
                                        color: "#2A2A33"
                                    }
                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: track.filled
                                        height: 4
                                        radius: 2
                                        color: shade.accent
                                    }
                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        x: Math.max(0, Math.min(track.width - 12, track.filled - 6))
                                        width: 12
                                        height: 12
                                        radius: 6
                                        color: "#F2F2F5"
                                    }
                                    ControlArea {
                                        accessibleRole: Accessible.Slider
                                        accessibleName: entry.label
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        preventStealing: true
                                        onPressed: mouse => shade.menu.slideTo(entry.index, mouse.x, track.width)
                                        onPositionChanged: mouse => { if (pressed) shade.menu.slideTo(entry.index, mouse.x, track.width) }
                                        onDoubleClicked: shade.menu.resetSlider(entry.index)
                                        onWheel: wheel => shade.menu.wheelStep(entry.index, wheel.angleDelta.y < 0)
                                        // The arrows step it as the wheel does.
                                        Keys.onLeftPressed: shade.menu.wheelStep(entry.index, true)
                                        Keys.onRightPressed: shade.menu.wheelStep(entry.index, false)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
