import QtQuick

// A small arc turning while something loads.
Canvas {
    id: root
    width: 16
    height: 16
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = "#CCFFFFFF"
        ctx.lineWidth = 2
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
