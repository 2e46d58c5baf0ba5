import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat
import Zelmor.Features.Conversation
import Zelmor.Features.MobileChat

// The open chat of the narrow layout over its wallpaper: the message list behind everything, the floating
// header with the bars under it, the date pill, and the composer at the bottom.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias screen: screen
    readonly property alias list: messages
    readonly property alias header: header
    // A locked recording keeps the chat open; any other close discards what is recording.
    readonly property bool recordingLocked: composer.recordingLocked
    function discardRecording() { composer.discardRecording() }
    signal back()
    signal attach()
    signal toggleStickers()
    signal dismissStickers()

    objectName: "mobileChatScreen"

    MobileChatScreenState {
        id: screen
        app: root.app
        composerHeight: composer.height
        keyboardInset: ViewEnv.keyboardInset
    }
    // What lies behind the header's bars: the pinned bar blurs it under its plate.
    Item {
        id: underBars
        anchors.fill: parent
        Wallpaper {
            anchors.fill: parent
        }
        EdgeFade {
            anchors.fill: parent
            topFade: 14 + screen.topReserve
            bottomFade: screen.bottomReserve + 10
            MobileMessageList {
                id: messages
                anchors.fill: parent
                topPad: screen.topReserve + 10
                bottomPad: screen.bottomReserve + 10
            }
        }
    }
    // A tap anywhere on the list takes the keyboard away; the tap still reaches the rows.
    TapHandler {
        readonly property bool accessibleControl: false
        onTapped: root.forceActiveFocus()
    }
    EdgeBlur {
        width: parent.width
        height: screen.topReserve + 12
    }
    EdgeBlur {
        atTop: false
        anchors.bottom: parent.bottom
        width: parent.width
        height: screen.bottomReserve + 8
    }
    Column {
        objectName: "mobileChatHeaderColumn"
        x: 10
        y: 10 + screen.topInset
        width: parent.width - 20
        spacing: 6
        MobileChatHeader {
            id: header
            width: parent.width
            shrink: messages.headerShrink
            onBack: root.back()
        }
        InChatSearchBar {
            width: parent.width
            visible: screen.searchOpen
            height: visible ? 46 : 0
            clip: true
        }
        PinnedBar {
            width: parent.width
            visible: screen.pinnedShown
            backdrop: underBars
            backdropOffset: Qt.point(parent.x + x, parent.y + y)
        }
        SavedTagBar {
            width: parent.width
            visible: screen.tagBarShown
        }
    }
    FloatingDatePill {
        y: screen.topReserve + 8
        width: parent.width
        day: messages.dateKey
        shown: messages.pillVisible
    }
    MobileComposer {
        id: composer
        objectName: "mobileComposerSlot"
        width: parent.width
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.composerBottom
        onAttachRequested: {
            root.forceActiveFocus();
            root.attach();
        }
        onToggleStickersRequested: root.toggleStickers()
        onDismissStickersRequested: root.dismissStickers()
    }
    SelectionBar {
        width: parent.width
        y: screen.topInset
        visible: root.app !== null && root.app.overlays.selecting
    }
    Loader {
        objectName: "dateCalendarSlot"
        anchors.fill: parent
        active: root.app !== null && root.app.jumps.calendarOpen
        // The calendar brings its own veil, which closes it.
        sourceComponent: DateCalendar {}
    }
}
