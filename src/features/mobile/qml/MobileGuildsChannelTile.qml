import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// A text or news channel of the channel pane: its icon, the name (bold while unread) and the count pill.
TapFill {
    id: root
    property string channelId: ""
    property string name: ""
    property string channelKind: ""
    property string badge: ""
    property bool unread: false
    property string guildId: ""
    property bool mayDelete: false
    signal opened()

    objectName: "guildsChannel_" + channelId
    implicitWidth: 240
    implicitHeight: 46
    height: 46
    padding: 0
    radius: 12
    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
    onTapped: root.opened()
    onLongPressed: if (root.mayDelete && root.guildId !== "") GuildLook.deleteChannelRequested(root.guildId, root.channelId, root.name)

    SvgIcon {
        x: 14
        y: (root.height - height) / 2
        path: root.channelKind === "guild_news" ? "M3 11l14-5v12L3 13v-2zM17 8a4 4 0 0 1 0 8M7 13v5a2 2 0 0 0 4 0v-4"
                                                : "M10 3L8 21M16 3l-2 18M3.5 9h17M3 15h17"
        size: 17
        strokeWidth: 1.8
        color: ViewEnv.tokens.faint
    }
    Text {
        objectName: "guildsChannelName"
        x: 42
        y: (root.height - height) / 2
        width: root.width - x - (pill.visible ? pill.width + 24 : 14)
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Style.mts(15, root.unread ? 600 : 400)
        color: root.unread ? ViewEnv.tokens.text : ViewEnv.tokens.dim
    }
    Rectangle {
        id: pill
        objectName: "guildsChannelPill"
        visible: root.badge !== ""
        x: root.width - width - 14
        y: (root.height - height) / 2
        height: 18
        width: Math.max(18, pillText.implicitWidth + 10)
        radius: 9
        color: ViewEnv.tokens.accent
        Text {
            id: pillText
            anchors.centerIn: parent
            text: root.badge
            textFormat: Text.PlainText
            font: Style.mts(11, 700)
            color: "white"
        }
    }
}
