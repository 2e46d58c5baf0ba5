import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The title capsule of the open chat: avatar, name, live subtitle, search, calls and the chat menu; for a
// guild's channel its kind's icon, name and topic, and the members button. Inside a comment thread only the
// way back and the thread's count.
Item {
    id: root
    readonly property var app: AppEnv.appState

    objectName: "chatHeader"
    implicitHeight: 10 + 44 + 4

    ChatHeaderModel {
        id: header
        app: root.app
    }
    LiquidGlass {
        objectName: "headerCapsule"
        x: 14
        y: 10
        width: root.width - 28
        height: 44
        radius: 22
        blurSigma: 30
        fillOpacity: 0.09
        shadow: true
        Item {
            x: 6
            width: parent.width - 12
            height: 44
            Row {
                objectName: "headerThread"
                visible: header.thread
                height: 44
                spacing: 8
                HoverButton {
                    objectName: "headerThreadBack"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 16
                    hoverColor: ViewEnv.tokens.chromeHover
                    onTapped: header.closeThread()
                    SvgIcon {
                        width: 18
                        height: 18
                        size: 18
                        strokeWidth: 2
                        path: "M19 12H5M12 19l-7-7 7-7"
                        color: ViewEnv.tokens.chromeIcon
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Text {
                        objectName: "headerThreadTitle"
                        text: ViewEnv.tr("Обсуждение", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.text
                        font: Style.ts(13, 500)
                    }
                    Text {
                        objectName: "headerThreadCount"
                        text: header.threadSubtitle
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.chromeMuted
                        font: Style.ts(10.5)
                    }
                }
            }
            HoverButton {
                id: title
                objectName: "headerTitle"
                visible: !header.thread
                width: buttons.x - 6
                height: 44
                onTapped: header.openTitle()
                Item {
                    width: title.width
                    height: 44
                    GradAvatar {
                        id: avatar
                        objectName: "headerAvatar"
                        visible: !header.guildChannel
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 32
                        gradient: header.gradient
                        initials: header.saved ? "" : header.initials
                        glyph: header.saved ? "M6 4h12v17l-6-4-6 4z" : ""
                        photo: header.saved ? "" : header.photo
                    }
                    Column {
                        id: titleColumn
                        visible: !header.guildChannel
                        x: avatar.x + avatar.width + 10
                        width: parent.width - x
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Row {
                            id: nameRow
                            width: parent.width
                            spacing: 4
                            Text {
                                id: headerName
                                objectName: "headerName"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, parent.width - (headerStatus.shown ? headerStatus.width + 4 : 0)
                                    - (headerVerified.visible ? headerVerified.width + 4 : 0))
                                text: header.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: ViewEnv.tokens.text
                                font: Style.ts(13, 500)
                            }
                            // Room for the badge, 5 px after the name; the badge itself lies over the title
                            // button, which would take its hover and tap.
                            Item {
                                id: headerVerified
                                anchors.verticalCenter: parent.verticalCenter
                                visible: header.verified
                                width: 14
                                height: 13
                            }
                            EmojiStatusBadge {
                                id: headerStatus
                                objectName: "headerStatus"
                                anchors.verticalCenter: parent.verticalCenter
                                status: header.emojiStatus
                                size: 16
                            }
                        }
                        Text {
                            objectName: "headerSubtitle"
                            width: parent.width
                            visible: !header.saved && text !== ""
                            text: header.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: header.subtitleAccent ? ViewEnv.tokens.accentText : ViewEnv.tokens.chromeMuted
                            font: Style.ts(10.5)
                        }
                    }
                    Row {
                        id: channelTitle
                        objectName: "headerChannel"
                        visible: header.guildChannel
                        width: parent.width
                        height: 44
                        SvgIcon {
                            id: channelIcon
                            objectName: "headerChannelIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            size: 16
                            path: header.channelIcon
                            color: ViewEnv.tokens.chromeIcon
                        }
                        Item { width: 8; height: 1 }
                        Text {
                            id: channelName
                            objectName: "headerChannelName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, channelTitle.width - 24)
                            text: header.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            lineHeight: 1.25
                            color: ViewEnv.tokens.text
                            font: Style.ts(13, 500)
                        }
                        Item { visible: header.description !== ""; width: 10; height: 1 }
                        Rectangle {
                            objectName: "headerChannelDivider"
                            visible: header.description !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 14
                            color: "#14FFFFFF"
                        }
                        Item { visible: header.description !== ""; width: 10; height: 1 }
                        // The topic gives way first.
                        Text {
                            objectName: "headerChannelTopic"
                            visible: header.description !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, channelTitle.width - 24 - channelName.width - 21)
                            text: header.description
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: ViewEnv.tokens.chromeMuted
                            font: Style.ts(11)
                        }
                    }
                }
            }
            VerifiedBadge {
                objectName: "headerVerified"
                visible: header.verified && !header.guildChannel && !header.thread
                x: title.x + titleColumn.x + headerName.width + 5
                y: titleColumn.y + nameRow.y + (nameRow.height - height) / 2
                size: 13
                community: header.community
                interactive: true
            }
            Row {
                id: buttons
                visible: !header.thread
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                HeaderButton {
                    objectName: "headerSearch"
                    accessibleName: ViewEnv.tr("Поиск", ViewEnv.localeRev)
                    path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.3-4.3"
                    onTapped: header.openSearch()
                }
                HeaderButton {
                    objectName: "headerMembers"
                    accessibleName: ViewEnv.tr("Участники", ViewEnv.localeRev)
                    visible: header.guildChannel
                    active: root.app !== null && root.app.guilds.memberListVisible
                    path: "M17 21v-2a4 4 0 0 0-4-4H5a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM23 21v-2a4 4 0 0 0-3-3.87M16 3.13a4 4 0 0 1 0 7.75"
                    onTapped: header.toggleMembers()
                }
                HeaderButton {
                    objectName: "headerCall"
                    accessibleName: ViewEnv.tr("Позвонить", ViewEnv.localeRev)
                    visible: header.callsShown
                    onTapped: header.call(false)
                    path: "M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1.9.4 1.8.7 2.7a2 2 0 0 1-.5 2.1L8 9.8a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.5c.9.3 1.8.6 2.7.7a2 2 0 0 1 1.7 2z"
                }
                HeaderButton {
                    objectName: "headerVideo"
                    accessibleName: ViewEnv.tr("Видео", ViewEnv.localeRev)
                    visible: header.callsShown
                    onTapped: header.call(true)
                    path: "M23 7l-7 5 7 5zM1 5h15v14H1z"
                }
                HeaderButton {
                    objectName: "headerMenu"
                    accessibleName: ViewEnv.tr("Меню", ViewEnv.localeRev)
                    path: "M12 12h.01M12 5h.01M12 19h.01"
                    stroke: 3
                    onTapped: { const p = mapToItem(null, width / 2, height / 2); header.openMenu(p.x, p.y) }
                    onSecondaryTapped: p => header.openMenu(p.x, p.y)
                }
            }
        }
    }
}
