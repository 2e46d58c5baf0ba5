import QtQuick

// A white arc turning once every 900 ms.
Canvas {
    id: root
    property color color: "white"
    width: 22
    height: 22
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = root.color
        ctx.lineWidth = 2.4
        ctx.lineCap = "round"
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, width / 2 - 2, 0, 4.4)
        ctx.stroke()
    }
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
