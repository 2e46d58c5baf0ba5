import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// One tile of a call: the participant's camera (covering the tile) or screen share (letterboxed), else the
// avatar or a monitor outline; the speaking ring, the name pill with its marks, and the share badges. Only
// the own camera is mirrored, and only while mirroring is on.
Rectangle {
    id: tile
    required property string key
    required property string identity
    required property bool screen
    required property bool local
    required property string name
    required property string initials
    required property string gradient
    required property bool speaking
    required property bool micOff
    required property bool mutedForMe
    required property bool hasVideo
    required property bool sharing
    property var room: null
    property var callPalette: null
    property bool compact: false
    property bool mirrorSelf: true
    readonly property bool hovered: area.containsMouse
    readonly property color accent: tile.callPalette ? tile.callPalette.accent : "#A28CFF"
    signal tapped()
    signal doubleTapped()
    signal menuRequested(point position)

    objectName: "tile_" + tile.key
    radius: tile.compact ? 8 : 12
    color: "#15151B"
    clip: true
    border.width: 1
    border.color: tile.hovered ? "#3A3A46" : "#23232B"
    Behavior on border.color { ColorAnimation { duration: 180 } }

    // The picture cut to the tile's rounded corners: a clip is a rectangle. Under the software renderer a layer is
    // drawn offscreen and painted again on every frame: there the video item cuts its own corners.
    Rectangle {
        id: videoFrame
        readonly property bool drawsEffects: GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        anchors.margins: 1
        visible: tile.hasVideo
        radius: tile.radius - 1
        color: "#050507"
        layer.enabled: drawsEffects && tile.hasVideo
        layer.effect: RoundedClip { radius: videoFrame.radius }
        CallVideoItem {
            id: video
            objectName: "tileVideo"
            anchors.fill: parent
            room: tile.room
            identity: tile.identity
            screen: tile.screen
            active: tile.hasVideo
            cover: !tile.screen
            mirror: tile.local && !tile.screen && tile.mirrorSelf
            softwareRadius: videoFrame.drawsEffects ? 0 : videoFrame.radius
        }
    }

    SvgIcon {
        objectName: "tileMonitor"
        anchors.centerIn: parent
        visible: !tile.hasVideo && tile.screen
        size: tile.compact ? 22 : 40
        width: size
        height: size
        viewBox: "0 0 24 24"
        strokeWidth: 1.6
        color: "#6B6878"
        path: "M3 4h18v12H3ZM8 20h8M12 16v4"
    }

    GradAvatar {
        objectName: "tileAvatar"
        anchors.centerIn: parent
        visible: !tile.hasVideo && !tile.screen
        diameter: tile.compact ? 28 : 52
        initialsSize: tile.compact ? 11 : 17
        gradient: tile.gradient
        initials: tile.initials
    }

    Rectangle {
        objectName: "speakingRing"
        anchors.fill: parent
        anchors.margins: 1
        visible: tile.speaking
        radius: tile.compact ? 7 : 11
        color: "transparent"
        border.width: 2
        border.color: tile.accent
    }

    Rectangle {
        id: pill
        objectName: "namePill"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: tile.compact ? 5 : 8
        anchors.bottomMargin: tile.compact ? 5 : 8
        readonly property real maxWidth: Math.max(0, tile.width - (tile.compact ? 10 : 16))
        readonly property real marksWidth: (tile.speaking ? 16 : 0) + (tile.micOff ? 17 : 0) + (tile.mutedForMe ? 17 : 0)
        width: pillRow.implicitWidth + 14
        height: pillRow.implicitHeight + 8
        radius: 7
        color: "#99000000"
        Row {
            id: pillRow
            x: 7
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            Equalizer {
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.speaking
                active: tile.speaking
                barHeight: tile.compact ? 9 : 11
                color: tile.accent
            }
            SvgIcon {
                objectName: "micOffMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.micOff
                size: 12
                width: 12
                height: 12
                viewBox: "0 0 24 24"
                strokeWidth: 2
                color: "#FF7A8A"
                path: "M12 3a3 3 0 0 1 3 3v6a3 3 0 0 1-6 0V6a3 3 0 0 1 3-3ZM5 11a7 7 0 0 0 14 0M12 18v3M3 3l18 18"
            }
            SvgIcon {
                objectName: "mutedForMeMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.mutedForMe
                size: 12
                width: 12
                height: 12
                viewBox: "0 0 24 24"
                strokeWidth: 2
                color: "#FF7A8A"
                path: "M4 9h4l5-4v14l-5-4H4ZM3 3l18 18"
            }
            Text {
                objectName: "tileName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, pill.maxWidth - 14 - pill.marksWidth))
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: tile.compact ? 10 : 11
                font.weight: Font.DemiBold
                text: tile.name + (tile.screen ? " · " + ViewEnv.tr("демонстрация", ViewEnv.localeRev) : "")
            }
        }
    }

    Rectangle {
        objectName: "liveBadge"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        visible: !tile.compact && tile.screen
        width: badgeText.implicitWidth + 12
        height: badgeText.implicitHeight + 6
        radius: 6
        color: tile.callPalette ? tile.callPalette.brand : "#7C5CFF"
        Text {
            id: badgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: ViewEnv.tr("ТРАНСЛЯЦИЯ", ViewEnv.localeRev)
            color: tile.callPalette ? tile.callPalette.onBrand : "white"
            font.pixelSize: 10
            font.weight: Font.ExtraBold
            font.letterSpacing: 0.5
        }
    }

    CallChip {
        objectName: "sharingChip"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        visible: !tile.compact && !tile.screen && tile.sharing
        SvgIcon {
            size: 13
            width: 13
            height: 13
            viewBox: "0 0 24 24"
            strokeWidth: 1.8
            color: tile.accent
            path: "M3 4h18v12H3ZM8 20h8M12 16v4"
        }
    }

    ControlArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => { if (mouse.button === Qt.RightButton) tile.menuRequested(tile.mapToGlobal(mouse.x, mouse.y)) }
        onPressAndHold: mouse => tile.menuRequested(tile.mapToGlobal(mouse.x, mouse.y))
        onClicked: mouse => { if (!mouse || mouse.button === Qt.LeftButton) tile.tapped() }
        onDoubleClicked: mouse => { if (mouse.button === Qt.LeftButton) tile.doubleTapped() }
        // The menu key and Shift+F10 open the tile's menu as a right click does.
        Keys.onPressed: event => {
            event.accepted = Access.isMenuKey(event.key, event.modifiers)
            if (event.accepted)
                tile.menuRequested(tile.mapToGlobal(tile.width / 2, tile.height / 2))
        }
    }
}
