import QtQuick
import Zelmor.Widgets

// The sidebar's theme-dependent colours, shared by its rows.
QtObject {
    readonly property bool dark: ViewEnv.dark
    readonly property color icon: dark ? Qt.rgba(1, 1, 1, 0.54) : ViewEnv.tokens.dim
    readonly property color field: dark ? Qt.rgba(1, 1, 1, 0x12 / 255) : ViewEnv.tokens.fieldBg
    readonly property color fg: dark ? "white" : ViewEnv.tokens.text
    readonly property color hover: dark ? Qt.rgba(1, 1, 1, 0x0F / 255) : Qt.rgba(0, 0, 0, 0x0F / 255)
    readonly property color prev: dark ? Qt.rgba(1, 1, 1, 0x75 / 255) : ViewEnv.tokens.faint
    readonly property color time: dark ? Qt.rgba(1, 1, 1, 0x57 / 255) : ViewEnv.tokens.faint
    readonly property color active: dark ? Qt.rgba(1, 1, 1, 0x1C / 255) : Qt.rgba(0, 0, 0, 0x14 / 255)
}
