import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The call window's screen sharing over the call: the source picker while open, and a short notice when
// sharing cannot start yet.
Item {
    id: root
    property var sharing: null
    property var callPalette: null

    Loader {
        objectName: "sharePickerSlot"
        anchors.fill: parent
        active: root.sharing !== null && root.sharing.sharePickerOpen
        sourceComponent: ShareSourcePicker {
            picker: root.sharing ? root.sharing.picker : null
            callPalette: root.callPalette
            onCloseRequested: root.sharing.closeSharePicker()
        }
    }

    Rectangle {
        objectName: "shareNotice"
        visible: root.sharing !== null && root.sharing.notice !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        width: noticeText.implicitWidth + 28
        height: 34
        radius: 10
        color: "#E61C1C24"
        Text {
            id: noticeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            color: "#F1F1F5"
            font: Style.ts(13)
            text: root.sharing ? root.sharing.notice : ""
        }
    }
}
