import QtQuick
import Zelmor.Widgets
import Zelmor.State
import Zelmor.Features.Viewer

// The now-playing bar over the conversation: previous, play, next, cover, the two lines, time, equaliser,
// volume, speed and stop, with the progress behind and a seek band along the bottom.
Item {
    id: capsule
    required property AppState app
    property bool compact: false
    readonly property var service: app.playback.service
    readonly property bool shown: facts.shown
    readonly property var texts: facts.texts
    readonly property string clipKey: texts.key || ""
    readonly property bool volumeHovered: body.item !== null && body.item.volumeHovered
    objectName: "playerCapsule"
    implicitHeight: shown ? 44 : 0
    visible: shown
    PlayerCapsuleModel { id: facts; app: capsule.app }
    // Each new clip slides down into place and fades in.
    onClipKeyChanged: if (clipKey !== "") entry.restart()
    NumberAnimation { id: entry; target: body; property: "t"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }

    // Made while a clip is on: hidden, its glyphs and texts were built with every chat panel.
    Loader {
        id: body
        objectName: "capsuleBody"
        property real t: 1
        width: parent.width
        height: parent.height
        opacity: t
        y: -14 * (1 - t)
        active: capsule.shown
        sourceComponent: Item {
            readonly property bool volumeHovered: slotHover.hovered || muteHover.hovered
            Rectangle {
                id: plate
                anchors.fill: parent
                radius: 18
                clip: true
                color: ViewEnv.tokens.panelStrong
                border.color: ViewEnv.tokens.border
                Rectangle {
                    height: parent.height
                    width: Math.max(0, Math.min(1, capsule.service.fraction)) * parent.width
                    color: ViewEnv.tokens.accent
                    opacity: ViewEnv.dark ? 0.22 : 0.15
                }
            }
            Row {
                id: row
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                CapsuleGlyph { objectName: "capsulePrev"; label: ViewEnv.tr("Назад", ViewEnv.localeRev); text: "⏮"; onTapped: capsule.app.playback.playAdjacentClip(-1) }
                CapsuleGlyph { objectName: "capsulePlay"; label: capsule.service.playing ? ViewEnv.tr("Пауза", ViewEnv.localeRev) : ViewEnv.tr("Воспроизвести", ViewEnv.localeRev); text: capsule.service.playing ? "❚❚" : "▶"; color: ViewEnv.tokens.accent; onTapped: capsule.service.toggle() }
                CapsuleGlyph { objectName: "capsuleNext"; label: ViewEnv.tr("Вперёд", ViewEnv.localeRev); text: "⏭"; onTapped: capsule.app.playback.playAdjacentClip(1) }
                Rectangle {
                    id: coverTile
                    visible: capsule.texts.hasCover === true
                    width: 27; height: 27; radius: 6; color: ViewEnv.tokens.pillBg
                    clip: true
                    anchors.verticalCenter: parent.verticalCenter
                    Image {
                        objectName: "capsuleCover"
                        anchors.fill: parent
                        source: capsule.texts.cover || ""
                        sourceSize: Qt.size(54, 54)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    ControlArea { accessibleName: ViewEnv.tr("Обложка", ViewEnv.localeRev); anchors.fill: parent; onClicked: capsule.app.playback.openPlayingCover() }
                }
                Item {
                    width: row.width - 6 * 30 - (capsule.compact ? 0 : 40) - 60 - volumeSlot.width - (coverTile.visible ? 33 : 0)
                    height: lines.implicitHeight
                    anchors.verticalCenter: parent.verticalCenter
                    Column {
                        id: lines
                        width: parent.width
                        Text { objectName: "capsuleMain"; width: parent.width; text: capsule.texts.main || ""; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 13; font.weight: Font.DemiBold; color: ViewEnv.tokens.text }
                        Text { objectName: "capsuleSecond"; width: parent.width; text: capsule.texts.second || ""; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 12; color: ViewEnv.tokens.faint }
                    }
                    ControlArea {  anchors.fill: parent; onClicked: capsule.app.playback.jumpToPlaybackMessage() }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewerFormat.fmtTime(capsule.service.positionMs)
                    font.pixelSize: 12; color: ViewEnv.tokens.faint
                }
                EqControl { visible: capsule.texts.showEq === true; app: capsule.app; anchors.verticalCenter: parent.verticalCenter }
                // The volume slider opens beside the mute glyph while the pointer is over either (not on narrow windows).
                Item {
                    id: volumeSlot
                    objectName: "capsuleVolumeSlot"
                    width: !capsule.compact && capsule.volumeHovered ? 62 : 0
                    height: parent.height
                    clip: true
                    Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
                    HoverHandler { id: slotHover; enabled: !capsule.compact }
                    Item {
                        id: volume
                        objectName: "capsuleVolume"
                        readonly property real value: capsule.service.muted ? 0 : capsule.service.volume
                        x: 2
                        width: 58
                        height: 22
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle { y: 9.5; width: parent.width; height: 3; radius: 1.5; color: ViewEnv.tokens.borderHi }
                        Rectangle { y: 9.5; width: volume.value * parent.width; height: 3; radius: 1.5; color: ViewEnv.tokens.accent; visible: width > 0 }
                        Rectangle { x: Math.max(4, Math.min(parent.width - 4, volume.value * parent.width)) - 4; y: 7; width: 8; height: 8; radius: 4; color: ViewEnv.tokens.accent }
                        MouseArea {
                            anchors.fill: parent
                            function at(x) { return Math.max(0, Math.min(1, x / width)) }
                            onPressed: mouse => capsule.service.setVolume(at(mouse.x))
                            onPositionChanged: mouse => { if (pressed) capsule.service.setVolume(at(mouse.x)) }
                        }
                    }
                }
                CapsuleGlyph {
                    objectName: "capsuleMute"
                    label: capsule.service.muted ? ViewEnv.tr("Включить звук", ViewEnv.localeRev) : ViewEnv.tr("Без звука", ViewEnv.localeRev)
                    text: capsule.service.muted ? "🔇" : "🔊"
                    color: capsule.service.muted ? ViewEnv.tokens.faint : ViewEnv.tokens.dim
                    onTapped: capsule.service.toggleMuted()
                    HoverHandler { id: muteHover; enabled: !capsule.compact }
                }
                Item {
                    id: speed
                    width: speedLabel.implicitWidth + 6; height: parent.height
                    property bool menuShown: false
                    Text {
                        textFormat: Text.PlainText
                        id: speedLabel
                        objectName: "capsuleSpeed"
                        anchors.centerIn: parent
                        text: capsule.service.speedLabel
                        font.pixelSize: 12; font.bold: true
                        color: capsule.service.speed !== 1 ? ViewEnv.tokens.accent : ViewEnv.tokens.dim
                    }
                    ControlArea {
                        anchors.fill: parent
                        hoverEnabled: !capsule.compact
                        onClicked: capsule.compact ? speed.menuShown = !speed.menuShown : capsule.service.toggleSpeed()
                        onEntered: speed.menuShown = true
                    }
                    // Made while shown: most capsules never open it.
                    Loader {
                        active: speed.menuShown
                        z: 20
                        anchors.right: parent.right
                        y: parent.height + 8
                        sourceComponent: ViewerSpeedMenu {
                            objectName: "capsuleSpeedMenu"
                            width: 232
                            presets: ViewerFormat.ratePresets(true)
                            rate: capsule.service.speed
                            tolerance: 0.01
                            onPicked: r => { capsule.service.setSpeed(r); if (capsule.compact) speed.menuShown = false }
                            onSlid: r => capsule.service.setSpeed(r)
                            HoverHandler { onHoveredChanged: if (!hovered && !capsule.compact) closeTimer.restart(); else closeTimer.stop() }
                        }
                    }
                    Timer { id: closeTimer; interval: 250; onTriggered: speed.menuShown = false }
                }
                CapsuleGlyph { objectName: "capsuleStop"; label: ViewEnv.tr("Закрыть", ViewEnv.localeRev); text: "✕"; onTapped: capsule.service.stop() }
            }
            MouseArea {
                objectName: "capsuleSeek"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 18
                function frac(x) { return Math.max(0, Math.min(1, x / width)) }
                onPressed: mouse => capsule.service.seekFraction(frac(mouse.x))
                onPositionChanged: mouse => { if (pressed) capsule.service.seekFraction(frac(mouse.x)) }
            }
        }
    }
}
