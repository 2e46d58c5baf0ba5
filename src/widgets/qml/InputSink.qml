import QtQuick
import Zelmor.Widgets

// The bottom layer of every full-window screen and modal: it takes each press, click, wheel turn and hover
// in the screen's area that the screen's own controls leave, so nothing under the screen sees them. A screen
// that opens while the keyboard is still with a control under it takes the keys here; the keys it does not
// use go up to the shell (Escape closes the top layer), never to the controls under it. When the screen goes,
// the keys go back to where they were. A scrim that closes its modal on a click uses `onClicked`.
MouseArea {
    id: root
    // Whether it takes the keyboard while its screen is shown (a hidden, kept screen takes nothing).
    property bool takesKeys: true
    // The screen it is the bottom of, when it sits in the screen's scrim rather than at its root.
    property Item screen: parent
    // Whether its screen is modal: Tab and Shift+Tab go round the screen's controls only (a room shown beside the
    // chats is not).
    property bool modal: true
    onScreenChanged: Access.holdTab(root.screen, root.modal)
    onModalChanged: Access.holdTab(root.screen, root.modal)
    property Item keysBefore: null
    property var keysWindow: null

    anchors.fill: parent
    acceptedButtons: Qt.AllButtons
    hoverEnabled: true
    onWheel: wheel => wheel.accepted = true

    function holdsFocus(item) {
        for (let it = item; it; it = it.parent) {
            if (it === root.screen)
                return true
        }
        return false
    }
    function takeKeys() {
        const window = root.Window.window
        if (!root.takesKeys || !root.visible || !window)
            return
        const current = window.activeFocusItem
        if (root.holdsFocus(current))
            return
        root.keysBefore = current
        root.keysWindow = window
        Access.keysTaken(root.screen, current)
        root.forceActiveFocus()
    }
    // The screen's own first control takes the keys as it is made; only a screen still without them takes them.
    Component.onCompleted: { Access.holdTab(root.screen, root.modal); Qt.callLater(root.takeKeys) }
    onVisibleChanged: visible ? Qt.callLater(root.takeKeys) : root.giveKeysBack()
    Component.onDestruction: root.giveKeysBack()
    function giveKeysBack() {
        const window = root.keysWindow
        const before = root.keysBefore
        // Where they were, or where the screen they were in took them from when that one went first.
        const back = before ? Access.keysBack(root.screen) : null
        root.keysBefore = null
        root.keysWindow = null
        if (!window || !back)
            return
        // Only while the keys are still in the screen that goes, fell on something hidden, or fell back to a
        // scope around where they were: nobody else took them meanwhile.
        const current = window.activeFocusItem
        let around = current === null || !current.visible || root.holdsFocus(current)
        for (let it = before; it && !around; it = it.parent)
            around = it === current
        if (around)
            back.forceActiveFocus()
    }
}
