import QtQuick
import Zelmor.Widgets

// The round button that brings the narrow list back to its newest message, with the count of messages that
// came in below meanwhile.
Item {
    id: root
    property bool shown: false
    property string badge: ""
    signal tapped()

    objectName: "mobileScrollDown"
    width: 46
    height: 46
    opacity: shown ? 1 : 0
    scale: shown ? 1 : 0.8
    enabled: shown
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation {
            duration: ViewEnv.reduceMotion ? 0 : 160
        }
    }
    Behavior on scale {
        NumberAnimation {
            duration: ViewEnv.reduceMotion ? 0 : 160
        }
    }
    GlassCircle {
        diameter: 46
        icon: "M6 9l6 6 6-6"
        accessibleName: root.badge !== "" ? ViewEnv.tr("К новым сообщениям", ViewEnv.localeRev) + ", " + root.badge
                                          : ViewEnv.tr("К новым сообщениям", ViewEnv.localeRev)
        onTapped: root.tapped()
    }
    Rectangle {
        objectName: "mobileScrollDownBadge"
        visible: root.badge !== ""
        x: parent.width - width / 2 - 3
        y: -height / 2 + 3
        width: Math.max(20, count.implicitWidth + 10)
        height: 20
        radius: 10
        color: ViewEnv.tokens.accent
        Text {
            id: count
            anchors.centerIn: parent
            text: root.badge
            textFormat: Text.PlainText
            font: Style.mts(11, 700)
            color: "white"
        }
    }
}
