import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The pre-join screen of a group call: title, camera preview, microphone and camera toggles, cancel and
// "Войти в звонок". The preview box follows the window's size.
Rectangle {
    id: root
    property string title: ""
    property string error: ""
    property var devices: null
    property var callPalette: null
    property real windowWidth: width
    property real windowHeight: height
    readonly property alias lobby: lobbyModel
    readonly property size boxSize: lobbyModel.previewSize(root.windowWidth, root.windowHeight)
    signal joinRequested(bool mic, bool camera)
    signal cancelled()

    objectName: "callLobby"
    color: "#0B0B10"

    // The lobby covers the call view: nothing under it takes a click or the hover.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    CallLobbyModel {
        id: lobbyModel
        devices: root.devices
        onJoinRequested: (mic, camera) => root.joinRequested(mic, camera)
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(460, root.width - 24)
        spacing: 10

        Column {
            width: parent.width
            spacing: 4
            Text {
                objectName: "lobbyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: "#F1F1F5"
                font: Style.ts(17, 600)
                text: root.title
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                color: "#8E8E9C"
                font: Style.ts(12.5)
                text: ViewEnv.tr("Групповой звонок", ViewEnv.localeRev)
            }
        }
        Rectangle {
            id: box
            objectName: "lobbyPreviewBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.boxSize.width
            height: root.boxSize.height
            radius: 16
            color: "#15151B"
            border.width: 1
            border.color: "#26262F"
            clip: true
            CallPreviewItem {
                objectName: "lobbyPreview"
                anchors.fill: parent
                anchors.margins: 1
                visible: lobbyModel.hasPreview
                lobby: lobbyModel
            }
            Text {
                objectName: "lobbyPlaceholder"
                anchors.centerIn: parent
                visible: !lobbyModel.hasPreview
                textFormat: Text.PlainText
                color: "#8E8E9C"
                font: Style.ts(13)
                text: lobbyModel.placeholder
            }
        }
        CallControlsPill {
            objectName: "lobbyControls"
            anchors.horizontalCenter: parent.horizontalCenter
            callPalette: root.callPalette
            entries: [
                { key: "mic", label: lobbyModel.micOn ? ViewEnv.tr("Выключить микрофон", ViewEnv.localeRev) : ViewEnv.tr("Включить микрофон", ViewEnv.localeRev), kind: lobbyModel.micOn ? "normal" : "off",
                  icon: "M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3"
                        + (lobbyModel.micOn ? "" : "M4 4l16 16") },
                { key: "camera", label: lobbyModel.cameraOn ? ViewEnv.tr("Выключить камеру", ViewEnv.localeRev) : ViewEnv.tr("Включить камеру", ViewEnv.localeRev), kind: lobbyModel.cameraOn ? "on" : "normal",
                  icon: "M3 7h12v10H3ZM15 10l6-3v10l-6-3" + (lobbyModel.cameraOn ? "" : "M3 4l18 16") },
                null,
                { key: "cancel", label: ViewEnv.tr("Отмена", ViewEnv.localeRev), kind: "danger", rotation: 135,
                  icon: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2" }
            ]
            onTapped: key => key === "mic" ? lobbyModel.toggleMic() : key === "camera" ? lobbyModel.toggleCamera() : root.cancelled()
        }
        Text {
            objectName: "lobbyError"
            width: parent.width
            visible: root.error !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            lineHeight: 1.35
            color: "#FF7A8A"
            font: Style.ts(13)
            text: root.error
        }
        Rectangle {
            objectName: "lobbyJoin"
            anchors.horizontalCenter: parent.horizontalCenter
            // Whole pixels and even, so centred it stays on whole pixels: at a fraction its edges fell apart.
            width: 2 * Math.ceil((joinText.implicitWidth + 44) / 2)
            height: 44
            radius: 13
            color: root.callPalette ? root.callPalette.brand : "#7C5CFF"
            Text {
                id: joinText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                color: root.callPalette ? root.callPalette.onBrand : "white"
                font: Style.ts(14, 700)
                text: ViewEnv.tr("Войти в звонок", ViewEnv.localeRev)
            }
            ControlArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: lobbyModel.join()
            }
        }
    }
}
