import QtQuick
import Zelmor.Widgets
import Zelmor.State
import Zelmor.Features.Viewer

// Ten bands with their gains, the switch, the presets and "Отправить в чат".
Rectangle {
    id: panel
    required property AppState app
    readonly property var service: app.playback.service
    readonly property var gains: service.eqGainList
    width: 336
    height: column.implicitHeight + 24
    radius: 12
    color: ViewEnv.tokens.panelStrong
    border.color: ViewEnv.tokens.border
    Column {
        id: column
        x: 12; y: 12
        width: parent.width - 24
        spacing: 10
        Item {
            width: parent.width; height: 20
            Text { text: ViewEnv.tr("Эквалайзер", ViewEnv.localeRev); font.pixelSize: 13; font.bold: true; color: ViewEnv.tokens.text }
            Rectangle {
                objectName: "eqToggle"
                anchors.right: parent.right
                width: 36; height: 20; radius: 10
                color: panel.service.eqEnabled ? ViewEnv.tokens.accent : ViewEnv.tokens.pillBg
                border.color: panel.service.eqEnabled ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
                Rectangle { width: 14; height: 14; radius: 7; y: 3; x: panel.service.eqEnabled ? 19 : 3; color: "white"; Behavior on x { NumberAnimation { duration: 140 } } }
                ControlArea { accessibleRole: Accessible.CheckBox; checked: panel.service.eqEnabled; accessibleName: ViewEnv.tr("Эквалайзер", ViewEnv.localeRev); anchors.fill: parent; onClicked: panel.service.setEqEnabled(!panel.service.eqEnabled) }
            }
        }
        Text {
            visible: !panel.service.eqSupported
            text: ViewEnv.tr("Аудиофильтр не поддерживается этой сборкой", ViewEnv.localeRev)
            font.pixelSize: 11; color: "#FF6B6B"
        }
        Row {
            width: parent.width
            opacity: panel.service.eqEnabled ? 1 : 0.4
            enabled: panel.service.eqEnabled
            Repeater {
                model: ViewerFormat.eqBandLabels()
                delegate: Column {
                    id: band
                    required property int index
                    required property string modelData
                    width: column.width / 10
                    spacing: 4
                    Text { textFormat: Text.PlainText; objectName: "eqGain" + band.index; anchors.horizontalCenter: parent.horizontalCenter; text: ViewerFormat.eqGainLabel(panel.gains[band.index] || 0); font.pixelSize: 10; color: ViewEnv.tokens.faint }
                    Item {
                        objectName: "eqSlider" + band.index
                        width: 26; height: 88
                        anchors.horizontalCenter: parent.horizontalCenter
                        readonly property real value: ViewerFormat.eqSliderValue(panel.gains[band.index] || 0)
                        Rectangle { x: 11.5; width: 3; height: parent.height; radius: 1.5; color: ViewEnv.tokens.borderHi }
                        Rectangle {
                            readonly property real ty: (1 - parent.value) * parent.height
                            x: 11.5; width: 3; radius: 1.5; color: ViewEnv.tokens.accent
                            y: Math.min(ty, parent.height / 2); height: Math.abs(ty - parent.height / 2)
                        }
                        Rectangle { x: 7; y: parent.height / 2; width: 12; height: 1; color: ViewEnv.tokens.borderHi }
                        Rectangle { width: 10; height: 10; radius: 5; color: ViewEnv.tokens.accent; x: 8; y: Math.max(4, Math.min(parent.height - 4, (1 - parent.value) * parent.height)) - 5 }
                        MouseArea {
                            anchors.fill: parent
                            preventStealing: true
                            function at(y) { return Math.max(0, Math.min(1, 1 - y / height)) }
                            onPressed: mouse => panel.service.setEqGain(band.index, ViewerFormat.eqGainOf(at(mouse.y)))
                            onPositionChanged: mouse => { if (pressed) panel.service.setEqGain(band.index, ViewerFormat.eqGainOf(at(mouse.y))) }
                        }
                    }
                    Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: band.modelData; font.pixelSize: 10; color: ViewEnv.tokens.faint }
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: ViewerFormat.eqPresets()
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "eqPreset" + modelData.name
                    width: chipText.implicitWidth + 20; height: 26; radius: 13
                    color: ViewEnv.tokens.pillBg
                    Text { textFormat: Text.PlainText; id: chipText; anchors.centerIn: parent; text: ViewEnv.tr(chip.modelData.name, ViewEnv.localeRev); font.pixelSize: 12; color: ViewEnv.tokens.dim }
                    ControlArea {  anchors.fill: parent; onClicked: { if (!panel.service.eqEnabled) panel.service.setEqEnabled(true); panel.service.setEqPreset(chip.modelData.gains) } }
                }
            }
            Rectangle {
                objectName: "eqSend"
                width: sendText.implicitWidth + 20; height: 26; radius: 13
                color: ViewEnv.tokens.accent
                Text { textFormat: Text.PlainText; id: sendText; anchors.centerIn: parent; text: "➤ " + ViewEnv.tr("Отправить в чат", ViewEnv.localeRev); font.pixelSize: 12; font.weight: Font.DemiBold; color: "white" }
                ControlArea {  anchors.fill: parent; onClicked: panel.app.playback.shareEqPreset() }
            }
        }
    }
}
