import QtQuick
import Zelmor.Widgets

// The day of the top rows, floating over the list while it scrolls toward older messages.
Item {
    id: root
    property string day: ""
    property bool shown: false
    readonly property int duration: ViewEnv.reduceMotion ? 0 : 180

    objectName: "floatingDatePill"
    width: parent ? parent.width : 0
    height: pill.implicitHeight
    visible: day !== ""
    enabled: shown
    opacity: shown ? 1 : 0

    Behavior on opacity {
        NumberAnimation {
            duration: root.duration
            easing.type: Easing.OutCubic
        }
    }
    DaySeparatorPill {
        id: pill
        width: parent.width
        day: root.day
        floating: true
        y: root.shown || ViewEnv.reduceMotion ? 0 : -0.4 * height
        Behavior on y {
            NumberAnimation {
                duration: root.duration
                easing.type: Easing.OutCubic
            }
        }
    }
}
