import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The composer's lower row while a note is recorded: the holding row (pulse, time, live waveform, the
// release-to-cancel hint), the locked row (delete, waveform, time, pause, send) or the round-note row.
Item {
    id: row
    required property RecordButtonController controller
    readonly property VoiceRecorderController rec: controller.recorder
    readonly property CircleHoldController hold: controller.circle
    readonly property bool locked: rec.phase === 2
    property real v: 0 // the 1200 ms ticker

    implicitHeight: 48

    NumberAnimation on v {
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
        running: row.visible && !ViewEnv.reduceMotion
    }

    component PulseDot: Rectangle {
        property real v
        width: 10
        height: 10
        radius: 5
        color: ViewEnv.tokens.accent
        opacity: RecorderRules.pulseOpacity(v)
    }
    component Breathing: Rectangle {
        property string icon
        property real v
        width: 40
        height: 40
        radius: 20
        scale: RecorderRules.breathScale(v)
        SvgIcon {
            anchors.centerIn: parent
            width: 19
            height: 19
            size: 19
            strokeWidth: 1.9
            color: "white"
            path: parent.icon
        }
    }
    component SmallButton: HoverButton {
        property string icon
        property bool accent: false
        width: 40
        height: 40
        radius: 20
        hoverColor: ViewEnv.tokens.hover
        Rectangle {
            width: 40
            height: 40
            radius: 20
            color: accent ? ViewEnv.tokens.accent : "transparent"
            SvgIcon {
                anchors.centerIn: parent
                width: 19
                height: 19
                size: 19
                strokeWidth: 1.9
                color: accent ? "white" : ViewEnv.tokens.dim
                path: icon
            }
        }
    }

    // Holding a voice note.
    Item {
        objectName: "holdingRow"
        anchors.fill: parent
        visible: !row.hold && !row.locked
        Text {
            textFormat: Text.PlainText
            objectName: "cancelHint"
            visible: row.controller.cancelHint
            anchors.centerIn: parent
            text: "🗑  " + ViewEnv.tr("Отпустите для отмены", ViewEnv.localeRev)
            color: ViewEnv.tokens.dim
            font: Style.ts(13.5)
        }
        Row {
            visible: !row.controller.cancelHint
            x: 14 - row.controller.cancelFrac * 36
            opacity: 1 - row.controller.cancelFrac
            height: parent.height
            spacing: 10
            PulseDot { v: row.v; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "recordTime"
                anchors.verticalCenter: parent.verticalCenter
                text: row.rec.durLabel
                color: ViewEnv.tokens.text
                font: Style.ts(13.5, 600)
            }
            LiveWaveform {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, row.width - 180)
                height: 30
                levels: row.rec.levels
                shift: row.rec.subFrac
                color: ViewEnv.tokens.accent
            }
            Breathing {
                v: row.v
                anchors.verticalCenter: parent.verticalCenter
                color: ViewEnv.tokens.accent
                icon: "M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3zM19 10v2a7 7 0 0 1-14 0v-2M12 19v3"
            }
        }
    }
    // A locked voice note.
    Row {
        objectName: "lockedRow"
        visible: !row.hold && row.locked
        x: 6
        height: parent.height
        spacing: 8
        SmallButton {
            objectName: "recordDelete"
            accessibleName: ViewEnv.tr("Удалить", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            icon: "M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3"
            onTapped: row.controller.discardLocked()
        }
        LiveWaveform {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - 220)
            height: 30
            levels: row.rec.levels
            shift: row.rec.subFrac
            color: ViewEnv.tokens.accent
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.rec.durLabel
            color: ViewEnv.tokens.text
            font: Style.ts(13.5, 600)
        }
        SmallButton {
            objectName: "recordPause"
            accessibleName: row.rec.paused ? ViewEnv.tr("Продолжить", ViewEnv.localeRev) : ViewEnv.tr("Пауза", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            icon: row.rec.paused ? "M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3zM19 10v2a7 7 0 0 1-14 0v-2M12 19v3"
                                 : "M8 5v14M16 5v14"
            onTapped: row.rec.paused ? row.rec.resumeNow() : row.rec.pauseNow()
        }
        SmallButton {
            objectName: "recordSend"
            accessibleName: ViewEnv.tr("Отправить", ViewEnv.localeRev)
            anchors.verticalCenter: parent.verticalCenter
            accent: true
            icon: "M12 19V5M5 12l7-7 7 7"
            onTapped: row.controller.sendLocked()
        }
    }
    // A round note.
    Row {
        objectName: "circleRow"
        visible: !!row.hold
        x: 14
        height: parent.height
        spacing: 10
        PulseDot { v: row.v; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.hold ? row.hold.elapsedLabel : ""
            color: ViewEnv.tokens.text
            font: Style.ts(13.5, 700)
        }
        Text {
            textFormat: Text.PlainText
            visible: !!row.hold && row.hold.holding
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - 170)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: ViewEnv.tr("Отпустите за пределами поля, чтобы отменить", ViewEnv.localeRev)
            color: ViewEnv.tokens.dim
            font: Style.ts(12.5)
        }
        HoverButton {
            objectName: "circleCancel"
            visible: !!row.hold && !row.hold.holding
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(60, row.width - 190)
            height: 32
            onTapped: row.hold.cancelNow()
            Text {
                textFormat: Text.PlainText
                text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                color: ViewEnv.tokens.accentText
                font: Style.ts(13.5, 600)
            }
        }
        Breathing {
            v: row.v
            visible: !!row.hold && row.hold.holding
            anchors.verticalCenter: parent.verticalCenter
            color: "#FF4D67"
            icon: "M3 7h12v10H3zM15 10l6-3v10l-6-3"
        }
        SmallButton {
            objectName: "circleSend"
            accessibleName: ViewEnv.tr("Отправить", ViewEnv.localeRev)
            visible: !!row.hold && !row.hold.holding
            anchors.verticalCenter: parent.verticalCenter
            accent: true
            icon: "M12 19V5M5 12l7-7 7 7"
            onTapped: row.hold.finishNow()
        }
    }
}
