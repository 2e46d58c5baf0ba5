import QtQuick
import Zelmor.Widgets

// A glass capsule of the narrow layout: as wide as its parent when fullWidth, else as its child.
LiquidGlass {
    id: root
    property real capsuleHeight: 44
    property bool fullWidth: false
    radius: 22
    blurSigma: 30
    fillOpacity: 0.09
    shadow: true
    width: fullWidth && parent ? parent.width : implicitWidth
    height: capsuleHeight
}
