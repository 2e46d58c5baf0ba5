import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Calls
import Zelmor.Features.Conversation
import Zelmor.Features.Stickers
import Zelmor.Features.Composer
import Zelmor.Features.Chat

// The conversation panel: the message list under the header and the composer, the floating day pill, and
// the zone for dropping files. With no chat open, an invitation to pick one.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property bool hasChat: app !== null && app.nav.active !== ""
    readonly property alias panel: panel
    readonly property alias list: messages
    // The now-playing bar, handed in by the window (the player is not this module's): it floats 6 px under
    // the top column, 14 px in from the panel's sides.
    property Component playerCapsule: null

    objectName: "chatPanelContent"

    ChatPanelModel {
        id: panel
        app: root.app
        panelWidth: root.width
        // The whole top column: the header and the bars under it (search, pinned message, tags, call plate).
        headerHeight: header.height > 0 ? header.height + underHeader.height : 58
        composerHeight: composer.height > 0 ? composer.height : 76
    }
    Column {
        objectName: "noChatInvite"
        visible: !root.hasChat
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr("Выберите чат", ViewEnv.localeRev)
            color: ViewEnv.tokens.text
            font: Style.ts(16, 600)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr("Выберите чат слева, чтобы начать общение", ViewEnv.localeRev)
            color: ViewEnv.tokens.dim
            font: Style.ts(13)
        }
    }
    Item {
        id: chat
        anchors.fill: parent
        visible: root.hasChat

        // The list fades out under the header column and above the composer, into the panel's own colour.
        EdgeFade {
            id: messageFade
            objectName: "messageFade"
            anchors.fill: parent
            backdrop: ViewEnv.tokens.panelChat
            topFade: panel.headerHeight + 12
            bottomFade: panel.composerHeight + 20
            MessageList {
                id: messages
                anchors.fill: parent
                topPad: panel.topPad
                // The channel's suggestion entry stays above the composer: the newest post ends above it.
                bottomPad: panel.bottomPad + (suggestionEntry.visible ? suggestionEntry.height + 8 : 0)
            }
        }
        Rectangle {
            // The veils under the header and over the composer.
            width: parent.width
            height: panel.headerHeight + 10
            gradient: Gradient {
                GradientStop { position: 0; color: ViewEnv.tokens.panelChat }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: panel.composerHeight + 18
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: ViewEnv.tokens.panelChat }
            }
        }
        ChatHeader {
            id: header
            width: parent.width
        }
        // Under the header: the in-chat search, the pinned message, the saved tags and the running call's plate;
        // over it while selecting, the selection bar.
        Column {
            id: underHeader
            y: header.height
            width: parent.width
            // Set in from the panel's sides and rounded, as the pinned message under it.
            Item {
                width: parent.width
                visible: root.app !== null && root.app.jumps.inChatSearchOpen
                height: visible ? searchBar.height + 6 : 0
                InChatSearchBar {
                    id: searchBar
                    x: 14
                    y: 6
                    width: parent.width - 28
                    radius: 16
                }
            }
            PinnedBar {
                width: parent.width
                backdrop: messageFade
                // The rows stand on the panel's own colour, which the list does not draw.
                backdropGround: ViewEnv.tokens.panelChat
                backdropOffset: Qt.point(0, underHeader.y + y)
            }
            SavedTagBar {
                width: parent.width
            }
            CallPlate {
                width: parent.width
                calls: root.app !== null ? root.app.calls : null
                chatId: root.app !== null ? root.app.nav.active : ""
            }
        }
        SelectionBar {
            width: parent.width
            visible: root.app !== null && root.app.overlays.selecting
            onAskDelete: allow => selectionDelete.ask(-1, allow)
        }
        DeleteChoice {
            id: selectionDelete
            anchors.fill: parent
            z: 10
        }
        Loader {
            objectName: "dateCalendarSlot"
            anchors.fill: parent
            z: 11
            active: root.app !== null && root.app.jumps.calendarOpen
            source: "DateCalendar.qml"
        }
        Loader {
            objectName: "playerCapsuleSlot"
            x: 14
            y: panel.headerHeight + 6
            width: parent.width - 28
            active: root.playerCapsule !== null
            sourceComponent: root.playerCapsule
        }
        // Below the bars under the header, so it never covers the search arrows or the pinned message.
        FloatingDatePill {
            y: underHeader.y + underHeader.height + 6
            day: messages.controller.pillDate
            shown: messages.controller.pillVisible
        }
        Composer {
            id: composer
            objectName: "composer"
            x: 14
            width: parent.width - 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ViewEnv.keyboardInset + 12
        }
        // Above the composer: the members to mention and the own stickers matching the text.
        ComposerSuggestions {
            id: suggestions
            app: root.app
            field: composer.field
        }
        Column {
            x: composer.x
            width: composer.width
            anchors.bottom: composer.top
            anchors.bottomMargin: 8
            spacing: 8
            visible: !composer.recording
            // Small, at the composer's right edge, above the suggestions.
            SuggestionEntry {
                id: suggestionEntry
                x: parent.width - width
            }
            MentionSuggestions {
                width: parent.width
                onPicked: row => suggestions.pickMention(row)
            }
            StickerSuggestions {
                stickers: suggestions.stickers
                onPicked: id => suggestions.pickSticker(id)
            }
        }
        StickerPanelSlot {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.bottom: composer.top
            anchors.bottomMargin: 8
            onEmojiPicked: glyph => composer.insertText(glyph)
            onClosedByKey: composer.field.forceActiveFocus()
        }
        // Loaded by its file with the calendar above: a chat that never opens them never compiles them.
        Loader {
            id: attachMenu
            objectName: "attachMenuSlot"
            active: root.app !== null && root.app.media.attach.open
            x: 14
            anchors.bottom: composer.top
            anchors.bottomMargin: 8
            Component.onCompleted: setSource("qrc:/Zelmor/Features/Composer/qml/AttachmentMenu.qml", {
                app: Qt.binding(() => root.app),
                available: Qt.binding(() => composer.y - 8)
            })
            Connections {
                target: attachMenu.item
                function onCaptureRequested() { composer.capturePhoto() }
                function onPickRequested(kind) { composer.pickFiles(kind) }
            }
            Connections {
                target: composer
                function onAttachMenuByKey() { if (attachMenu.item) attachMenu.item.takeKeys() }
            }
        }
        Loader {
            anchors.fill: parent
            active: panel.dragging
            sourceComponent: DropOverlay {
                asPhoto: panel.dropAsPhoto
            }
        }
        DropArea {
            objectName: "chatDropArea"
            anchors.fill: parent
            keys: ["text/uri-list"]
            onEntered: drag => panel.dragEntered()
            onExited: panel.dragExited()
            onPositionChanged: drag => panel.dragMoved(drag.x)
            onDropped: drop => panel.drop(drop.urls)
        }
    }
}
