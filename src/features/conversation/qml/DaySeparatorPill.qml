import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Conversation

// The day between messages of different days; a tap opens the date calendar on that day.
Item {
    id: root
    property string day: ""
    property bool floating: false
    readonly property var app: AppEnv.appState
    readonly property alias label: dayLabel.text

    objectName: "dayPill_" + day

    DayLabel {
        id: dayLabel
        app: root.app
        day: root.day
    }
    implicitWidth: pill.width
    implicitHeight: Math.ceil(pill.height) + (floating ? 0 : 12) // whole, as the message rows

    Rectangle {
        id: pill
        // The day opens the calendar; for screen readers a button named by the day.
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.onPressAction: if (root.app !== null) root.app.jumps.openDateCalendar(root.day)
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.floating ? 0 : 4
        width: label.implicitWidth + 24
        height: label.implicitHeight + 8
        radius: 13
        color: Qt.rgba(ViewEnv.tokens.glassPlate.r, ViewEnv.tokens.glassPlate.g, ViewEnv.tokens.glassPlate.b,
                       root.floating ? 0.9 : 0.75)
        border.width: root.floating ? Style.hairline(GraphicsInfo.api) : 1
        border.color: ViewEnv.tokens.border
        Text {
            id: label
            anchors.centerIn: parent
            text: root.label
            textFormat: Text.PlainText
            color: ViewEnv.dark ? "#BFFFFFFF" : ViewEnv.tokens.dim
            font: Style.ts(11, 500)
        }
        // Only the pill itself: the rest of the row lets taps through to what is under it.
        TapHandler {
            onTapped: if (root.app !== null) root.app.jumps.openDateCalendar(root.day)
        }
    }
}
