import QtQuick
import Zelmor.Widgets

// One row of a context menu; a danger row is red.
Rectangle {
    id: item
    property string icon
    property string label
    property bool danger: false
    property bool chevron: false // a row that opens a page of the menu
    property bool bold: false
    signal tapped
    // The menu gives the keys to its first row as it opens; arrows move between the rows, Enter and Space pick one.
    property bool takesFocus: false
    Component.onCompleted: if (takesFocus) Qt.callLater(item.forceActiveFocus)
    activeFocusOnTab: true
    Accessible.role: Accessible.MenuItem
    Accessible.name: label
    Accessible.focusable: true
    Accessible.onPressAction: item.tapped()
    Keys.onReturnPressed: item.tapped()
    Keys.onEnterPressed: item.tapped()
    Keys.onSpacePressed: item.tapped()
    Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

    height: 36
    radius: 10
    color: area.containsMouse ? (danger ? Qt.rgba(1, 0x5A / 255, 0x6E / 255, 0x1F / 255) : ViewEnv.tokens.hover)
                              : "transparent"
    SvgIcon {
        id: glyph
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        size: 16
        path: item.icon
        color: item.danger ? "#FF6B7E" : ViewEnv.tokens.text
        strokeWidth: 1.8
    }
    Text {
        x: glyph.x + glyph.width + 10
        anchors.verticalCenter: parent.verticalCenter
        text: item.label
        textFormat: Text.PlainText
        font: Style.ts(13.5, item.bold ? 700 : 500)
        color: item.danger ? "#FF6B7E" : ViewEnv.tokens.text
    }
    SvgIcon {
        visible: item.chevron
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        size: 14
        path: "M9 6l6 6-6 6"
        color: ViewEnv.tokens.dim
        strokeWidth: 1.8
    }
    FocusRing { controlRadius: item.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tapped()
    }
}
