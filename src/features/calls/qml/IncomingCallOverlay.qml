import QtQuick
import Zelmor.Widgets

// The in-window banner of a ringing call, at the top of the main window while the incoming-call window is
// not (yet) up: the caller, the kind of call, and decline, accept with camera and accept.
Item {
    id: root
    property var calls: null
    property var callPalette: null
    property color accent: root.callPalette ? root.callPalette.brand : "#7C5CFF"
    readonly property bool shown: root.calls !== null && root.calls.showIncomingOverlay

    visible: root.shown
    height: card.height + 16

    Rectangle {
        id: card
        objectName: "incomingBanner"
        x: 10
        y: 8
        width: root.width - 20
        height: 70
        radius: 18
        color: "#F2141419"
        border.width: 1
        border.color: "#2A2A33"

        Row {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 42
                height: 42
                radius: 21
                color: root.accent
                Text {
                    objectName: "incomingBannerInitials"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.shown ? root.calls.incomingInitials : ""
                    color: "white"
                    font: Style.ts(16, 700)
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 42 - 12 - actions.width - 12
                spacing: 2
                Text {
                    objectName: "incomingBannerTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font: Style.ts(15, 700)
                    text: root.shown && root.calls.incomingName !== "" ? root.calls.incomingName
                                                                        : ViewEnv.tr("Входящий звонок", ViewEnv.localeRev)
                }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#9A9AA8"
                    font: Style.ts(12)
                    text: root.shown && root.calls.incomingVideo ? ViewEnv.tr("Входящий видеозвонок", ViewEnv.localeRev)
                                                                 : ViewEnv.tr("Входящий звонок", ViewEnv.localeRev)
                }
            }
            Row {
                id: actions
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Repeater {
                    model: [
                        { key: "decline", fill: "#E8344A", rot: 135, icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2" },
                        { key: "video", fill: "#2A2A33", rot: 0, icon: "M3 7h12v10H3ZM15 10l6-3v10l-6-3" },
                        { key: "accept", fill: "", rot: 0, icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2" }
                    ]
                    delegate: Rectangle {
                        id: action
                        required property var modelData
                        objectName: "incomingBanner_" + modelData.key
                        width: 44
                        height: 44
                        radius: 22
                        color: action.modelData.fill !== "" ? action.modelData.fill : root.accent
                        SvgIcon {
                            anchors.centerIn: parent
                            size: 20
                            width: 20
                            height: 20
                            viewBox: "0 0 24 24"
                            strokeWidth: 1.8
                            rotation: action.modelData.rot
                            path: action.modelData.icon
                            color: action.modelData.key === "accept" && root.callPalette ? root.callPalette.onBrand : "white"
                        }
                        ControlArea {
                            accessibleName: ViewEnv.tr(action.modelData.key === "decline" ? "Отклонить" : action.modelData.key === "video" ? "Видео" : "Принять", ViewEnv.localeRev)
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                if (action.modelData.key === "decline")
                                    root.calls.declineIncoming()
                                else
                                    root.calls.acceptIncoming("", action.modelData.key === "video" ? 1 : 0)
                            }
                        }
                    }
                }
            }
        }
    }
}
