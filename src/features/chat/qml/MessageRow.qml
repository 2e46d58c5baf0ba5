import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// One message of the open chat: the avatar column, the bubble, and under it the comments bar, the reaction
// chips and the saved tags; the selection check in front while selecting.
Item {
    id: row
    required property int index
    required property string liveSig
    required property bool firstOfGroup
    required property bool lastOfGroup
    required property bool continuesGroup

    readonly property var app: ViewEnv.appState
    readonly property MessageRowView view: view
    // The newest row of the list may rise in.
    readonly property bool animateIn: ListView.view !== null && index === ListView.view.count - 1
    readonly property real maxBubble: Math.min(0.76 * (Window.width > 0 ? Window.width : width), 420)

    objectName: "messageRow_" + view.key
    implicitHeight: view.spaceAbove + line.height
    height: implicitHeight

    MessageRowView {
        id: view
        app: row.app
        model: row.ListView.view ? row.ListView.view.model : null
        index: row.index
        liveSig: row.liveSig
        firstOfGroup: row.firstOfGroup
        lastOfGroup: row.lastOfGroup
        continuesGroup: row.continuesGroup
    }

    Item {
        id: line
        y: view.spaceAbove
        width: row.width
        height: Math.max(column.height, check.visible ? check.height : 0)
        opacity: entrance.t
        transform: [
            Scale {
                origin.x: view.out ? line.width : 0
                origin.y: line.height
                xScale: 0.94 + 0.06 * entrance.t
                yScale: xScale
            },
            Translate {
                y: (1 - entrance.t) * 14
            }
        ]

        MessageSelectCheck {
            id: check
            visible: view.selecting
            selected: view.selected
            x: 14
            anchors.bottom: parent.bottom
        }
        MouseArea {
            anchors.fill: parent
            enabled: view.selecting
            visible: enabled
            onClicked: view.toggleSelect()
        }

        Item {
            id: avatarSlot
            visible: view.showAvatar
            x: (check.visible ? 44 : 14)
            width: 28
            height: 28
            anchors.bottom: parent.bottom
            GradAvatar {
                visible: row.lastOfGroup
                diameter: 28
                initialsSize: 9.5
                gradient: view.avatarGradient
                initials: view.avatarInitials
                photo: view.avatarUrl
            }
            MouseArea {
                anchors.fill: parent
                enabled: row.lastOfGroup && view.senderTappable
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: view.openSender()
            }
        }

        FollowWidthColumn {
            id: column
            readonly property real startX: (check.visible ? 44 : 14) + (view.showAvatar ? 36 : 0)
            alignEnd: view.out
            maxWidth: Math.max(0, Math.min(row.maxBubble + 16, row.width - startX - 14))
            x: view.out ? row.width - 14 - width : startX
            width: implicitWidth
            height: implicitHeight

            MessageBubble {
                id: bubble
                view: view
                maxWidth: row.maxBubble
            }
            CommentsBar {
                visible: view.commentsShown
                label: view.commentsLabel
                onOpen: view.openComments()
            }
            ReactionChips {
                visible: view.reactions.length > 0
                reactions: view.reactions
                alignEnd: view.out
                onToggle: emoji => view.toggleReaction(emoji)
                onHold: (i, item) => view.showReactors(item, i)
            }
            SavedTagChips {
                visible: view.tags.length > 0
                tags: view.tags
                alignEnd: view.out
                onRemove: tag => view.removeTag(tag)
            }
        }
    }

    QtObject {
        id: entrance
        property real t: 1
    }
    NumberAnimation {
        id: rise
        target: entrance
        property: "t"
        from: 0
        to: 1
        duration: 260
        easing.type: Easing.OutCubic
    }
    Component.onCompleted: {
        if (view.takeEntrance(view.key, animateIn, ViewEnv.reduceMotion)) {
            entrance.t = 0
            rise.start()
        }
    }
}
