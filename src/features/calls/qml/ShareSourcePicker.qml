import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The screen-share source picker: a dimmed layer with a 560 × 420 panel holding the tabs "Весь экран" and
// "Окно" and a three-column grid of source cards.
Item {
    id: root
    property var picker: null
    property var callPalette: null
    readonly property color accent: root.callPalette ? root.callPalette.accent : "#A28CFF"
    signal closeRequested()

    objectName: "shareSourcePicker"

    Rectangle {
        objectName: "shareDimmer"
        anchors.fill: parent
        color: "#99000000"
        // A modal: it takes the keys while open, Tab goes round its own controls, Escape closes it and the keys go
        // back where they were.
        InputSink {
            screen: root
            onClicked: root.closeRequested()
        }
    }
    Keys.onEscapePressed: root.closeRequested()

    Rectangle {
        id: panel
        objectName: "sharePanel"
        anchors.centerIn: parent
        width: 560
        height: 420
        radius: 14
        color: "#14141B"
        border.width: 1
        border.color: "#2A2A35"

        // Clicks on the panel stay on it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        Column {
            id: column
            anchors.fill: parent
            anchors.margins: 14
            spacing: 0

            Item {
                width: parent.width
                height: 24
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    color: "#F1F1F5"
                    font: Style.ts(15, 600)
                    text: ViewEnv.tr("Демонстрация экрана", ViewEnv.localeRev)
                }
                Item {
                    objectName: "shareClose"
                    anchors.right: parent.right
                    width: 24
                    height: 24
                    SvgIcon {
                        anchors.centerIn: parent
                        size: 16; width: 16; height: 16
                        viewBox: "0 0 24 24"
                        strokeWidth: 1.8
                        color: closeArea.containsMouse ? "#E8E8EE" : "#9A9AA8"
                        path: "M18 6 6 18M6 6l12 12"
                    }
                    ControlArea {
                        accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.closeRequested()
                    }
                }
            }

            Item { width: 1; height: 10 }

            Row {
                id: tabRow
                spacing: 8
                Repeater {
                    model: [
                        { key: "screens", label: "Весь экран" },
                        { key: "apps", label: "Окно" }
                    ]
                    delegate: Rectangle {
                        id: tabChip
                        required property var modelData
                        readonly property bool current: root.picker !== null && root.picker.tab === tabChip.modelData.key
                        objectName: "shareTab_" + tabChip.modelData.key
                        width: tabText.implicitWidth + 24
                        height: 30
                        radius: 9
                        color: tabChip.current ? "#22222C" : "transparent"
                        border.width: 1
                        border.color: tabChip.current ? "#34343F" : "transparent"
                        Text {
                            id: tabText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            color: tabChip.current ? "#F1F1F5" : "#8E88A8"
                            font: Style.ts(12.5, 600)
                            text: ViewEnv.tr(tabChip.modelData.label, ViewEnv.localeRev)
                        }
                        ControlArea {
                            id: tabArea
                            objectName: "shareTabArea_" + tabChip.modelData.key
                            accessibleRole: Accessible.PageTab
                            selected: tabChip.current
                            Keys.onLeftPressed: Access.stepFocus(tabArea, false, tabRow)
                            Keys.onRightPressed: Access.stepFocus(tabArea, true, tabRow)
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (root.picker) root.picker.setTab(tabChip.modelData.key)
                        }
                    }
                }
            }

            Item { width: 1; height: 12 }

            Item {
                id: body
                width: parent.width
                height: column.height - 24 - 10 - 30 - 12

                CallSpinner {
                    objectName: "shareSpinner"
                    anchors.centerIn: parent
                    visible: root.picker !== null && root.picker.loading
                    color: root.accent
                }
                // A pick that did not share says why over the bottom of the grid; the picker stays for another try.
                Rectangle {
                    objectName: "shareError"
                    z: 1
                    visible: root.picker !== null && root.picker.error !== ""
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: errorText.implicitHeight + 16
                    radius: 9
                    color: "#3A1D22"
                    border.width: 1
                    border.color: "#E5484D"
                    Text {
                        id: errorText
                        objectName: "shareErrorText"
                        anchors.centerIn: parent
                        width: parent.width - 24
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        color: "#F1F1F5"
                        font: Style.ts(12.5)
                        text: root.picker !== null ? root.picker.error : ""
                    }
                }
                Text {
                    objectName: "shareEmpty"
                    anchors.centerIn: parent
                    visible: root.picker !== null && !root.picker.loading && root.picker.count === 0
                    textFormat: Text.PlainText
                    color: "#8E8E9C"
                    font: Style.ts(13)
                    text: ViewEnv.tr("Источники не найдены", ViewEnv.localeRev)
                }
                GridView {
                    id: grid
                    objectName: "shareGrid"
                    // Three columns, 10 between them and between rows; each card 16:11. A cell carries the gap to
                    // its right, so the grid reaches one gap past the body.
                    width: parent.width + 10
                    height: parent.height
                    visible: root.picker !== null && !root.picker.loading && root.picker.count > 0
                    clip: true
                    model: root.picker
                    readonly property real cardWidth: (parent.width - 2 * 10) / 3
                    cellWidth: width / 3
                    cellHeight: grid.cardWidth * 11 / 16 + 10
                    boundsBehavior: Flickable.StopAtBounds
                    // One Tab stop: the arrows walk the cards.
                    property int currentRow: 0
                    delegate: Item {
                        id: card
                        required property int index
                        required property string sourceId
                        required property string name
                        required property string thumbnail
                        objectName: "shareCard_" + card.sourceId
                        width: grid.cardWidth
                        height: grid.cardWidth * 11 / 16

                        Rectangle {
                            id: thumbBox
                            width: parent.width
                            height: parent.height - caption.height - 5
                            radius: 8
                            clip: true
                            color: "#07070A"
                            border.width: 2
                            border.color: cardArea.containsMouse ? root.accent : "#2A2A33"
                            Image {
                                objectName: "shareThumb"
                                anchors.fill: parent
                                anchors.margins: 2
                                visible: card.thumbnail !== ""
                                source: card.thumbnail
                                fillMode: Image.PreserveAspectCrop
                                sourceSize.width: 320
                            }
                            SvgIcon {
                                objectName: "shareMonitorIcon"
                                anchors.centerIn: parent
                                visible: card.thumbnail === ""
                                size: 28; width: 28; height: 28
                                viewBox: "0 0 24 24"
                                strokeWidth: 1.6
                                color: "#6E6E7C"
                                path: "M3 4h18v12H3ZM8 20h8M12 16v4"
                            }
                        }
                        Text {
                            id: caption
                            anchors.top: thumbBox.bottom
                            anchors.topMargin: 5
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            color: "#8E88A8"
                            font: Style.ts(11)
                            text: card.name
                        }
                        ListRowArea {
                            id: cardArea
                            objectName: "shareCardArea"
                            rows: grid
                            rowIndex: card.index
                            columns: 3
                            acceptedButtons: Qt.LeftButton
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.picker.pick(card.index)
                        }
                    }
                }
            }
        }
    }
}
