import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The jump-to-date card over the open chat: a month of days with messages to jump to, a month wheel, and the
// selection of days whose messages are deleted after a confirmation. The veil around it closes it.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias model: cal
    readonly property color danger: "#FF6B7E"
    readonly property color dangerHover: Qt.rgba(1, 0x5A / 255, 0x6E / 255, 0x1F / 255)

    objectName: "dateCalendar"

    DateCalendarModel {
        id: cal
        app: root.app
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0x66 / 255)
        MouseArea {
            objectName: "calendarVeil"
            // A scrim, closed by Escape as well: no control of its own.
            readonly property bool accessibleControl: false
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: cal.close()
        }
    }
    Rectangle {
        id: card
        objectName: "calendarCard"
        anchors.centerIn: parent
        width: 322
        height: body.implicitHeight + 14 + 8
        radius: 18
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: body
            x: 16
            y: 14
            width: card.width - 32
            spacing: 0
            // Header.
            Item {
                width: body.width
                height: 30
                Text {
                    objectName: "calendarSelectHeader"
                    visible: cal.mode === DateCalendarModel.Select
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    text: cal.selectHeader
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.text
                    font: Style.ts(14, 600)
                }
                Rectangle {
                    objectName: "calendarTitle"
                    visible: cal.mode !== DateCalendarModel.Select
                    anchors.verticalCenter: parent.verticalCenter
                    width: titleText.implicitWidth + 16
                    height: 30
                    radius: 8
                    color: titleArea.containsMouse && cal.mode === DateCalendarModel.Normal ? ViewEnv.tokens.hover
                                                                                            : "transparent"
                    Text {
                        id: titleText
                        anchors.centerIn: parent
                        text: cal.title
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.text
                        font: Style.ts(14, 600)
                    }
                    ControlArea {
                        id: titleArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: cal.openPicker()
                    }
                }
                Row {
                    visible: cal.mode === DateCalendarModel.Normal
                    anchors.right: parent.right
                    spacing: 6
                    Repeater {
                        model: [
                            { name: "calendarPrev", path: "m6 15 6-6 6 6", on: cal.canPrev, dir: -1,
                              label: ViewEnv.tr("Предыдущий месяц", ViewEnv.localeRev) },
                            { name: "calendarNext", path: "m6 9 6 6 6-6", on: cal.canNext, dir: 1,
                              label: ViewEnv.tr("Следующий месяц", ViewEnv.localeRev) }
                        ]
                        Rectangle {
                            required property var modelData
                            objectName: modelData.name
                            width: 30
                            height: 30
                            radius: 15
                            color: arrowArea.containsMouse && modelData.on ? ViewEnv.tokens.hover : "transparent"
                            SvgIcon {
                                anchors.centerIn: parent
                                width: 17
                                height: 17
                                size: 17
                                path: parent.modelData.path
                                color: parent.modelData.on ? ViewEnv.tokens.dim : ViewEnv.tokens.faint
                                opacity: parent.modelData.on ? 1 : 0.4
                                strokeWidth: 1.8
                            }
                            ControlArea {
                                id: arrowArea
                                anchors.fill: parent
                                hoverEnabled: true
                                enabled: parent.modelData.on
                                cursorShape: Qt.PointingHandCursor
                                accessibleName: parent.modelData.label
                                onClicked: parent.modelData.dir < 0 ? cal.prevMonth() : cal.nextMonth()
                            }
                        }
                    }
                }
            }
            Item {
                width: 1
                height: 10
            }
            // Month wheel.
            Item {
                objectName: "calendarWheel"
                visible: cal.mode === DateCalendarModel.Picker
                width: body.width
                height: visible ? 148 : 0
                ListView {
                    id: wheel
                    objectName: "calendarWheelList"
                    anchors.fill: parent
                    clip: true
                    model: cal.mode === DateCalendarModel.Picker ? cal.wheelItems : []
                    snapMode: ListView.SnapToItem
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    preferredHighlightBegin: 56
                    preferredHighlightEnd: 92
                    onModelChanged: if (count > 0) positionViewAtIndex(cal.wheelStart, ListView.Center)
                    Component.onCompleted: currentIndex = cal.wheelStart
                    delegate: Text {
                        required property string modelData
                        required property int index
                        width: wheel.width
                        height: 36
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        opacity: index === wheel.currentIndex ? 1 : 0.45
                        color: ViewEnv.tokens.text
                        font: Style.ts(13.5)
                    }
                }
                Rectangle {
                    x: 24
                    y: 56
                    width: parent.width - 48
                    height: 36
                    color: "transparent"
                    Rectangle { width: parent.width; height: 1; color: ViewEnv.tokens.borderHi }
                    Rectangle { y: 35; width: parent.width; height: 1; color: ViewEnv.tokens.borderHi }
                }
            }
            // Weekdays and the grid.
            Row {
                visible: cal.mode !== DateCalendarModel.Picker
                width: body.width
                Repeater {
                    model: ["Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"]
                    Text {
                        required property string modelData
                        width: body.width / 7
                        horizontalAlignment: Text.AlignHCenter
                        text: ViewEnv.tr(modelData, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.faint
                        font: Style.ts(11.5)
                    }
                }
            }
            Item {
                visible: cal.mode !== DateCalendarModel.Picker
                width: 1
                height: visible ? 4 : 0
            }
            Grid {
                objectName: "calendarGrid"
                visible: cal.mode !== DateCalendarModel.Picker
                columns: 7
                width: body.width
                Repeater {
                    model: cal.cells
                    Item {
                        id: cell
                        required property var modelData
                        readonly property var c: modelData
                        readonly property bool hasThumb: c.thumb !== ""
                        objectName: "calendarDay_" + c.key
                        width: body.width / 7
                        height: 38
                        // The range band: square in the middle, rounded at the smaller and the larger end.
                        Rectangle {
                            visible: cell.c.band
                            x: cell.c.bandLeft ? parent.width / 2 : 0
                            width: cell.c.bandLeft && cell.c.bandRight ? 0
                                 : cell.c.bandLeft || cell.c.bandRight ? parent.width / 2 : parent.width
                            height: parent.height
                            color: ViewEnv.tokens.accentSoft
                        }
                        Rectangle {
                            visible: cell.c.band && (cell.c.bandLeft || cell.c.bandRight)
                            anchors.fill: parent
                            radius: 19
                            color: ViewEnv.tokens.accentSoft
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 34
                            height: 34
                            radius: 17
                            color: cell.c.end ? ViewEnv.tokens.accent : "transparent"
                            border.width: !cell.c.end && !cell.hasThumb && cell.c.today ? 1.5 : 0
                            border.color: ViewEnv.tokens.accentBord
                            Image {
                                visible: !cell.c.end && cell.hasThumb
                                anchors.fill: parent
                                source: visible ? cell.c.thumb : ""
                                sourceSize.width: 102
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                layer.enabled: visible
                                layer.effect: RoundedClip { radius: 17 }
                            }
                            Rectangle {
                                visible: !cell.c.end && cell.hasThumb
                                anchors.fill: parent
                                radius: 17
                                color: Qt.rgba(0, 0, 0, 0x59 / 255)
                            }
                            Text {
                                anchors.centerIn: parent
                                text: cell.c.day
                                textFormat: Text.PlainText
                                color: cell.c.selected || cell.hasThumb || cell.c.end ? "white"
                                     : (!cell.c.inMonth || cell.c.future)
                                       ? Qt.rgba(ViewEnv.tokens.faint.r, ViewEnv.tokens.faint.g, ViewEnv.tokens.faint.b, 0.45)
                                       : cell.c.count > 0 ? ViewEnv.tokens.text : ViewEnv.tokens.faint
                                font: Style.ts(12.5, cell.c.end || cell.hasThumb || cell.c.count > 0 ? 600 : 400)
                            }
                        }
                        ControlArea {
                            anchors.fill: parent
                            enabled: cell.c.tappable
                            cursorShape: Qt.PointingHandCursor
                            onClicked: cal.tapDay(cell.c.key)
                        }
                    }
                }
            }
            Item {
                width: 1
                height: 6
            }
            // Footer.
            Text {
                objectName: "calendarConfirmLine"
                visible: cal.confirming
                width: body.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: cal.confirmLine
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
                font: Style.ts(12.5)
                bottomPadding: 4
            }
            Item {
                width: body.width
                height: 34
                CalendarButton {
                    objectName: "calendarSelectDays"
                    visible: cal.mode === DateCalendarModel.Normal
                    label: ViewEnv.tr("Выбрать дни", ViewEnv.localeRev)
                    onTapped: cal.startSelect()
                }
                CalendarButton {
                    objectName: "calendarDelete"
                    visible: cal.mode === DateCalendarModel.Select && !cal.confirming
                    label: ViewEnv.tr("Удалить", ViewEnv.localeRev) + (cal.selectedCount > 0 ? " (" + cal.selectedCount + ")" : "")
                    tint: cal.selectedCount > 0 ? root.danger : ViewEnv.tokens.faint
                    hoverFill: root.dangerHover
                    onTapped: cal.askDelete()
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    CalendarButton {
                        objectName: "calendarClose"
                        visible: cal.mode === DateCalendarModel.Normal
                        label: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                        onTapped: cal.close()
                    }
                    CalendarButton {
                        objectName: "calendarCancel"
                        visible: cal.mode !== DateCalendarModel.Normal
                        label: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                        onTapped: cal.mode === DateCalendarModel.Picker ? cal.cancelPicker()
                                  : cal.confirming ? cal.cancelConfirm() : cal.cancelSelect()
                    }
                    CalendarButton {
                        objectName: "calendarShow"
                        visible: cal.mode === DateCalendarModel.Picker
                        label: ViewEnv.tr("Показать", ViewEnv.localeRev)
                        onTapped: cal.showWheelItem(wheel.currentIndex)
                    }
                    CalendarButton {
                        objectName: "calendarConfirmDelete"
                        visible: cal.confirming
                        label: ViewEnv.tr("Удалить", ViewEnv.localeRev)
                        tint: root.danger
                        hoverFill: root.dangerHover
                        onTapped: cal.confirmDelete()
                    }
                }
            }
        }
    }

    component CalendarButton: Rectangle {
        id: btn
        property string label
        property color tint: ViewEnv.tokens.accentText
        property color hoverFill: ViewEnv.tokens.hover
        signal tapped

        width: btnText.implicitWidth + 20
        height: btnText.implicitHeight + 16
        radius: 8
        color: btnArea.containsMouse ? hoverFill : "transparent"
        Text {
            id: btnText
            anchors.centerIn: parent
            text: btn.label
            textFormat: Text.PlainText
            color: btn.tint
            font: Style.ts(13, 600)
        }
        ControlArea {
            id: btnArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: btn.tapped()
        }
    }
}
