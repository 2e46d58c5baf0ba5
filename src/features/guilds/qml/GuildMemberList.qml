import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The member column of a guild: hoisted roles first, then online and offline; a tap opens the member menu.
GlassPanel {
    id: root
    readonly property var app: AppEnv.appState
    property string guildId: ""
    property var menu: null

    fill: ViewEnv.tokens.panel
    borderColor: ViewEnv.tokens.border
    radius: ViewEnv.tokens.rad
    clip: true

    GuildMembersModel {
        id: members
        app: root.app
        guildId: root.guildId
    }
    SkeletonChatList {
        visible: members.loading
        anchors.fill: parent
    }
    ListView {
        id: list
        objectName: "memberList"
        visible: !members.loading
        anchors.fill: parent
        anchors.margins: 8
        clip: true
        reuseItems: true // scrolling 10,000 rows rebinds pooled rows instead of building new ones
        model: members
        delegate: Item {
            id: row
            required property int index
            required property bool header
            required property string title
            required property string userId
            required property string name
            required property string avatarUrl
            required property var nameColor
            required property bool owner
            required property bool timedOut
            required property bool dimmed
            required property bool online
            width: list.width
            height: header ? 30 : 40
            Text {
                visible: row.header
                x: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.7
                color: ViewEnv.tokens.faint
            }
            HoverButton {
                objectName: "member_" + row.userId
                visible: !row.header
                anchors.fill: parent
                implicitWidth: 200 // the row sizes it, not its content
                implicitHeight: 40
                radius: 10
                padding: 0
                hoverColor: ViewEnv.tokens.hover
                opacity: row.dimmed ? 0.5 : 1
                onTapped: {
                    const menu = members.menuFor(row.index)
                    if (menu.self)
                        root.app.nav.openProfile(menu.name, menu.userId)
                    else
                        root.menu = menu
                }
                GradAvatar {
                    id: avatar
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 28
                    initialsSize: 10
                    photo: row.avatarUrl
                    initials: GuildLook.initials(row.name === "" ? "?" : row.name)
                    gradient: GuildLook.gradient(row.name === "" ? "?" : row.name)
                    Rectangle {
                        x: parent.width - 9
                        y: parent.height - 9
                        width: 10
                        height: 10
                        radius: 5
                        color: row.online ? ViewEnv.tokens.accent : ViewEnv.tokens.panel
                        border.width: 2
                        border.color: row.online ? ViewEnv.tokens.panel : ViewEnv.tokens.faint
                    }
                }
                Row {
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 50
                    spacing: 4
                    Text {
                        width: Math.min(implicitWidth, parent.width - 40)
                        elide: Text.ElideRight
                        text: row.name
                        textFormat: Text.PlainText
                        font: Style.ts(14, 600)
                        color: row.nameColor !== undefined ? row.nameColor : ViewEnv.tokens.text
                    }
                    SvgIcon {
                        objectName: "crown"
                        visible: row.owner
                        anchors.verticalCenter: parent.verticalCenter
                        path: "M3 18h18L19 7l-5 5-2-6-2 6-5-5z"
                        size: 12
                        strokeWidth: 1.6
                        color: "#FFC15C"
                    }
                    SvgIcon {
                        objectName: "timeoutClock"
                        visible: row.timedOut
                        anchors.verticalCenter: parent.verticalCenter
                        path: "M12 7v5l3 2M21 12a9 9 0 1 1-18 0 9 9 0 0 1 18 0z"
                        size: 12
                        strokeWidth: 1.8
                        color: ViewEnv.tokens.dim
                    }
                }
            }
        }
    }
    Item {
        objectName: "memberMenu"
        visible: root.menu !== null
        anchors.fill: parent
        // The scrim beside the menu: a click there closes it; no control of its own.
        MouseArea { anchors.fill: parent; property bool accessibleControl: false; onClicked: root.menu = null }
        GlassPanel {
            anchors.centerIn: parent
            width: Math.min(300, root.width - 16)
            height: items.implicitHeight + 16
            fill: ViewEnv.tokens.panelStrong
            borderColor: ViewEnv.tokens.border
            radius: 18
            Column {
                id: items
                x: 8
                y: 8
                width: parent.width - 16
                Text {
                    x: 8
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    text: root.menu ? root.menu.name : ""
                    textFormat: Text.PlainText
                    font: Style.ts(15, 700)
                    color: ViewEnv.tokens.text
                }
                MenuRow {
                    text: ViewEnv.tr("Профиль", ViewEnv.localeRev)
                    onTapped: { const m = root.menu; root.menu = null; root.app.nav.openProfile(m.name, m.userId) }
                }
                MenuRow {
                    objectName: "menuTimeout"
                    visible: root.menu !== null && root.menu.timeout === true
                    text: ViewEnv.tr("Тайм-аут на 5 мин", ViewEnv.localeRev)
                    onTapped: { const m = root.menu; root.menu = null; members.timeout(m.userId) }
                }
                MenuRow {
                    objectName: "menuKick"
                    visible: root.menu !== null && root.menu.kick === true
                    text: ViewEnv.tr("Кикнуть", ViewEnv.localeRev)
                    color: "#E5484D"
                    onTapped: { const m = root.menu; root.menu = null; members.kick(m.userId) }
                }
                MenuRow {
                    objectName: "menuBan"
                    visible: root.menu !== null && root.menu.ban === true
                    text: ViewEnv.tr("Забанить", ViewEnv.localeRev)
                    color: "#E5484D"
                    onTapped: { const m = root.menu; root.menu = null; members.ban(m.userId) }
                }
            }
        }
    }
}
