import QtQuick
import Zelmor.Widgets

// The favourite star in a GIF's corner: the outline while not a favourite, gold once it is. Becoming a
// favourite fills it with a springy pop (past its size and back) inside a fading spark ring; leaving fades
// back to the outline without a spark. The caller decides what a tap does and passes the state back in.
Item {
    id: star
    property bool active: false
    signal tapped()

    width: 32
    height: 32

    // 0 at the outline, 1 at the gold star.
    property real v: 0
    property bool forward: false
    readonly property real clamped: Math.max(0, Math.min(1, v))
    // Ease-out-back: overshoots 1 on the way.
    readonly property real e: {
        const x = clamped - 1
        return 1 + 2.70158 * x * x * x + 1.70158 * x * x
    }
    readonly property real s: Math.sin(Math.PI * clamped)
    readonly property real fillScale: Math.max(0, Math.min(1.4, (0.3 * s + 1) * e))
    readonly property bool sparkShown: forward && run.running && v > 0 && v < 1
    property bool ready: false

    // Made as a favourite it rests gold, with no spark.
    Component.onCompleted: {
        v = active ? 1 : 0
        ready = true
    }
    onActiveChanged: {
        if (!ready)
            return
        run.stop()
        // Reduced motion: the star changes at once, with no pop or spark.
        if (ViewEnv.reduceMotion) {
            forward = false
            v = active ? 1 : 0
            return
        }
        forward = active
        run.from = active ? 0 : v
        run.to = active ? 1 : 0
        run.duration = active ? 420 : Math.round(420 * clamped)
        run.start()
    }
    NumberAnimation {
        id: run
        target: star
        property: "v"
        easing.type: Easing.Linear
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#6B080510"
    }
    Item {
        anchors.centerIn: parent
        width: 20
        height: 20
        Rectangle {
            objectName: "favoriteSpark"
            readonly property real p: star.clamped
            readonly property real stroke: 2 * (1 - p)
            visible: star.sparkShown
            anchors.centerIn: parent
            width: 2 * 10 * (0.9 * p + 0.5) + stroke
            height: width
            radius: width / 2
            color: "transparent"
            border.width: stroke
            border.color: "#FFFFCB45"
            opacity: 0.9 * (1 - p)
        }
        SvgIcon {
            objectName: "favoriteOutline"
            anchors.fill: parent
            size: 20
            strokeWidth: 1.8
            color: "#E6FFFFFF"
            opacity: Math.max(0, Math.min(1, 1 - star.e))
            path: "M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.3-4.1 5.9-.9Z"
        }
        SvgIcon {
            objectName: "favoriteFill"
            anchors.fill: parent
            size: 20
            strokeWidth: 1.8
            filled: true
            color: "#FFFFCB45"
            opacity: Math.max(0, Math.min(1, star.e))
            scale: star.fillScale
            path: "M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.3-4.1 5.9-.9Z"
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: star.tapped()
    }
}
