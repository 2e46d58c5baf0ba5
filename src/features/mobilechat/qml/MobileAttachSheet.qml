import QtQuick
import Zelmor.Widgets
import Zelmor.Features.MobileChat

// The attachment sheet: the live camera tile over the source tiles ("Галерея", "Файл", "Аудио" and, in
// groups and channels, "Опрос"); the handle and the header drag it down to close.
Item {
    id: root
    property real progress: 0
    property bool pollAllowed: false
    property real bottomInset: 0
    signal closeRequested()
    signal pick(string source)
    signal poll()

    MobileAttachSheetTiles {
        id: sources
        pollAllowed: root.pollAllowed
    }
    MobileSheet {
        id: sheet
        objectName: "attachSheet"
        anchors.fill: parent
        progress: root.progress
        radius: 26
        maxHeight: 0.82 * root.height
        contentSide: 14
        contentTop: 4
        contentBottom: root.bottomInset + 14
        onCloseRequested: root.closeRequested()
        header: Item {
            height: 52
            PressScale {
                objectName: "attachClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                x: 14
                y: 4
                width: 40
                height: 40
                pressedScale: 0.94
                onTapped: root.closeRequested()
                LiquidGlass {
                    width: 40
                    height: 40
                    radius: 20
                    blurSigma: 14
                    fillOpacity: ViewEnv.dark ? 0.1 : 0.4
                    shadow: false
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        size: 18
                        strokeWidth: 1.9
                        color: ViewEnv.tokens.text
                        path: "M18 6 6 18M6 6l12 12"
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4 + (40 - height) / 2
                text: ViewEnv.tr("Вложение", ViewEnv.localeRev)
                color: ViewEnv.tokens.text
                font: Style.ts(16, 500)
            }
        }
        Column {
            width: parent.width
            spacing: 10
            MobileAttachSheetCamera {
                width: parent.width
                height: Math.max(120, Math.min(168, 0.18 * root.height))
                onPicked: root.pick("camera")
            }
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: sources.tiles
                    MobileAttachSheetTile {
                        required property var modelData
                        objectName: "attachTile_" + modelData.source
                        width: modelData.wide ? parent.width : (parent.width - 10) / 2
                        label: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                        icon: modelData.icon
                        onTapped: modelData.source === "poll" ? root.poll() : root.pick(modelData.source)
                    }
                }
            }
        }
    }
}
