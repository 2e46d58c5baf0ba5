import QtQuick
import Zelmor.Widgets

// A compact chooser: the label of the value and a chevron; a tap opens the option menu below it in the
// window's overlay, a second tap (or any tap outside the menu) closes it.
Rectangle {
    id: root
    property string value: ""
    // [{key, label}] with Russian labels, translated here.
    property var options: []
    property var menu: null
    readonly property bool open: menu !== null
    readonly property int matched: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].key === value) return i
        return -1
    }
    signal changed(string key)

    implicitWidth: label.implicitWidth + chevron.width + 26
    height: 32
    radius: 10
    color: open ? ViewEnv.tokens.accentSoft : "transparent"
    border.width: 1
    border.color: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.32)
    Behavior on implicitWidth { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

    Text {
        id: label
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.options.length > 0
              ? ViewEnv.tr(root.options[Math.max(0, root.matched)].label, ViewEnv.localeRev) : ""
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: ViewEnv.tokens.accentText
    }
    SvgIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        path: "M6 9l6 6 6-6"
        color: ViewEnv.tokens.accentText
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleRole: Accessible.ComboBox
        onClicked: root.open ? root.close() : root.openMenu()
    }
    Component {
        id: layer
        SettingsDropMenu {}
    }
    function openMenu() {
        menu = layer.createObject(root.Window.contentItem, {anchor: root, options: root.options,
                                                            selected: root.value})
        menu.picked.connect(key => { root.changed(key); root.close() })
        menu.dismissed.connect(root.close)
    }
    function close() {
        if (menu) menu.destroy()
        menu = null
    }
    Component.onDestruction: close()
}
