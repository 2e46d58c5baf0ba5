import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds
import Zelmor.Features.Mobile

// The channel pane of the servers tab: the guild's name with its menu, the channels under their categories,
// and reorder mode, in which a long press picks a channel up and the release drops it within its group.
Item {
    id: root
    property MobileGuildsChannelModel channels: MobileGuildsChannelModel {}
    property real topInset: 0
    property real bottomInset: 0
    property bool menuOpen: false
    // The row picked up in reorder mode, and how far it was dragged.
    property int dragRow: -1
    property real dragDy: 0
    signal channelOpened(string channelId)

    Text {
        objectName: "guildsNoGuild"
        visible: !root.channels.hasGuild
        anchors.centerIn: parent
        text: ViewEnv.tr("Выберите сервер", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.mts(14)
        color: ViewEnv.tokens.faint
    }
    Item {
        id: header
        visible: root.channels.hasGuild
        x: 16
        y: root.topInset + 12
        width: parent.width - 32
        height: 32
        Text {
            objectName: "guildsTitle"
            width: parent.width - trailing.width - 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.channels.guildName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Style.mts(17, 700)
            color: ViewEnv.tokens.text
            ControlArea {
                anchors.fill: parent
                accessibleRole: Accessible.ButtonMenu
                onClicked: root.menuOpen = !root.menuOpen
            }
        }
        Text {
            id: trailing
            objectName: root.channels.reorderMode ? "guildsReorderDone" : "guildsMenuButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.channels.reorderMode ? ViewEnv.tr("Готово", ViewEnv.localeRev) : "···"
            textFormat: Text.PlainText
            font: Style.mts(15, 700)
            color: root.channels.reorderMode ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
            ControlArea {
                anchors.fill: parent
                anchors.margins: -8
                accessibleName: root.channels.reorderMode ? ViewEnv.tr("Готово", ViewEnv.localeRev)
                                                          : ViewEnv.tr("Меню", ViewEnv.localeRev)
                onClicked: if (root.channels.reorderMode) root.channels.reorderMode = false; else root.menuOpen = !root.menuOpen
            }
        }
    }
    ListView {
        id: list
        objectName: "guildsChannelList"
        visible: root.channels.hasGuild
        y: header.y + header.height + 8
        width: parent.width
        height: parent.height - y
        bottomMargin: root.bottomInset
        clip: true
        interactive: root.dragRow < 0
        model: root.channels
        delegate: Item {
            id: row
            required property int index
            required property string kind
            required property string rowId
            required property string name
            required property string channelKind
            required property bool collapsed
            required property string badge
            required property bool unread
            required property bool draggable
            readonly property bool lifted: root.dragRow === index
            width: list.width
            height: loader.height
            z: lifted ? 2 : 0
            Loader {
                id: loader
                width: parent.width
                y: row.lifted ? root.dragDy : 0
                sourceComponent: row.kind === "category" ? categoryRow : (row.kind === "voice" ? voiceRow : channelRow)
                Component {
                    id: categoryRow
                    MobileGuildsCategoryHeader {
                        name: row.name
                        collapsed: row.collapsed
                        categoryId: row.rowId
                        onTapped: root.channels.toggleCategory(row.rowId)
                    }
                }
                Component {
                    id: channelRow
                    MobileGuildsChannelTile {
                        channelId: row.rowId
                        name: row.name
                        channelKind: row.channelKind
                        badge: row.badge
                        unread: row.unread
                        guildId: root.channels.guildId
                        mayDelete: root.channels.mayManage
                        onOpened: root.open(row.rowId)
                    }
                }
                Component {
                    id: voiceRow
                    GuildVoiceChannelRow {
                        channelId: row.rowId
                        channelName: row.name
                        guildId: root.channels.guildId
                        guildAccent: VoiceLook.guildAccentOf(AppEnv.appState, root.channels.guildId)
                        compact: false
                    }
                }
            }
            // Reorder mode: a long press picks the row up, the release drops it.
            MouseArea {
                anchors.fill: parent
                enabled: row.draggable
                property real startY: 0
                onPressAndHold: mouse => { startY = mouse.y; root.dragDy = 0; root.dragRow = row.index }
                onPositionChanged: mouse => { if (row.lifted) root.dragDy = mouse.y - startY }
                onReleased: mouse => root.drop(row, mouse.y)
                onCanceled: root.dragRow = -1
            }
        }
    }
    function open(channelId) {
        root.channels.openChannel(channelId)
        root.channelOpened(channelId)
    }
    function drop(row, y) {
        const p = row.mapToItem(list.contentItem, 0, y)
        const target = list.indexAt(10, p.y)
        const item = list.itemAtIndex(target)
        if (root.dragRow >= 0 && item) root.channels.dropRow(root.dragRow, target, p.y > item.y + item.height / 2)
        root.dragRow = -1
    }
    MobileGuildsMenu {
        anchors.fill: parent
        visible: root.menuOpen && root.channels.hasGuild
        entries: root.channels.menuEntries
        onClosed: root.menuOpen = false
        onChosen: key => { root.menuOpen = false; root.channels.runMenuEntry(key) }
    }
}
