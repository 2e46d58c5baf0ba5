import QtQuick
import Zelmor.Widgets

// Three dots pulsing in turn while something is being worked out.
Row {
    id: dots
    property color color: "white"
    spacing: 4
    height: 6

    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: 6
            height: 6
            radius: 3
            color: dots.color
            opacity: 0.35
            SequentialAnimation on opacity {
                running: dots.visible && !ViewEnv.reduceMotion && dots.Window.visibility !== Window.Minimized && dots.Window.visibility !== Window.Hidden
                loops: Animation.Infinite
                PauseAnimation {
                    duration: dot.index * 180
                }
                NumberAnimation {
                    to: 1
                    duration: 275
                }
                NumberAnimation {
                    to: 0.35
                    duration: 275
                }
                PauseAnimation {
                    duration: 550 - dot.index * 180
                }
            }
        }
    }
}
