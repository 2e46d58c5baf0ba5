import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Composer

// The bars over the composer: forward, reply or edit, the own stickers matching the text and the members
// to mention. Hidden while a note is held.
Column {
    id: root
    property var app: null
    property ComposerModel composer: null
    property ComposerSuggestions suggestions: null
    // A note is held: the bars step aside.
    property bool holding: false
    // Anything records: the sticker strip steps aside too.
    property bool recordingActive: false
    // Lower while the on-screen keyboard is up.
    property real mentionMaxHeight: 208

    readonly property bool showForward: composer !== null && composer.forwardShown && !holding
    readonly property bool showReply: composer !== null && composer.barShown && !holding
    readonly property bool showStickers: suggestions !== null && suggestions.stickers.length > 0 && !recordingActive
    readonly property bool showMentions: app !== null && app.posting.mentions.length > 0 && !holding
    readonly property bool anyShown: showForward || showReply || showStickers || showMentions

    spacing: 8

    MobileComposerCard {
        objectName: "forwardBar"
        visible: root.showForward
        width: root.width
        icon: "M15 17l5-5-5-5M4 18v-2a4 4 0 0 1 4-4h12"
        title: root.composer ? root.composer.forwardTitle : ""
        body: root.composer ? root.composer.forwardBody : ""
        tappable: true
        onTapped: root.composer.openForwardOptions()
        onClosed: root.composer.cancelForward()
    }
    MobileComposerCard {
        objectName: "replyBar"
        visible: root.showReply
        width: root.width
        title: root.composer ? root.composer.barTitle : ""
        body: root.composer ? root.composer.barBody : ""
        onClosed: root.composer.cancelBar()
    }
    GlassCapsule {
        objectName: "stickerSuggestions"
        visible: root.showStickers
        fullWidth: true
        capsuleHeight: 64
        radius: 22
        ListView {
            x: 6
            y: 6
            width: parent.width - 12
            height: 52
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.suggestions ? root.suggestions.stickers : []
            delegate: TapFill {
                id: sticker
                required property var modelData
                objectName: "stickerSuggestion_" + modelData.id
                width: 52
                height: 52
                radius: 12
                pressedColor: MobileTokens.onGlass(ViewEnv.tokens)
                onTapped: root.suggestions.pickSticker(modelData.id)
                StickerItem {
                    width: 50
                    height: 50
                    format: sticker.modelData.format
                    stickerData: sticker.modelData.data
                    animate: false
                }
            }
        }
    }
    LiquidGlass {
        id: mentionCard
        objectName: "mentionSuggestions"
        readonly property var rows: root.app ? root.app.posting.mentions : []
        visible: root.showMentions
        width: root.width
        height: Math.min(root.mentionMaxHeight, mentionList.contentHeight + 8)
        radius: 20
        fillOpacity: 0.09
        ListView {
            id: mentionList
            y: 4
            width: parent.width
            height: parent.height - 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: mentionCard.rows
            delegate: TapFill {
                id: member
                required property var modelData
                required property int index
                objectName: "mention_" + modelData.id
                width: mentionList.width
                height: 42
                radius: 12
                padding: 0
                pressedColor: MobileTokens.onGlass(ViewEnv.tokens)
                onTapped: root.suggestions.pickMention(index)
                Item {
                    width: member.width
                    height: member.height
                    GradAvatar {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 30
                        initialsSize: 12
                        gradient: member.modelData.avatar
                        initials: member.modelData.initials
                        photo: member.modelData.avatarUrl
                    }
                    Text {
                        id: nameText
                        x: 50
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, member.width - x - handleText.implicitWidth - 20)
                        text: member.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: ViewEnv.tokens.text
                        font: Style.ts(14, 600)
                    }
                    Text {
                        id: handleText
                        x: nameText.x + nameText.width + 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: member.modelData.handle !== ""
                        text: member.modelData.handle
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.dim
                        font: Style.ts(12)
                    }
                }
            }
        }
    }
}
