import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Settings

// An accent swatch: a 30 px disc, ringed while it is the accent; or the "+" control, a bordered circle.
Item {
    id: root
    property color swatch: "transparent"
    property bool selected: false
    property bool plus: false
    property string accessibleName: ""
    readonly property color ringColor: selected ? AppearanceLook.ringColor(swatch, ViewEnv.themeDarkness)
                                                : "transparent"
    signal tapped()

    width: 38
    height: 38
    Rectangle {
        objectName: "swatchRing"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.ringColor
    }
    Rectangle {
        anchors.centerIn: parent
        width: 30
        height: 30
        radius: 15
        color: root.plus ? "transparent" : root.swatch
        border.width: root.plus ? 1.4 : 0
        border.color: ViewEnv.tokens.faint
    }
    SvgIcon {
        anchors.centerIn: parent
        visible: root.plus
        width: 16
        height: 16
        path: "M12 5v14M5 12h14"
        color: ViewEnv.tokens.dim
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.accessibleName
        accessibleRole: Accessible.RadioButton
        checked: root.selected
        onClicked: root.tapped()
    }
}
