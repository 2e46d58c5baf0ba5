import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Chat

// The title capsule of the open chat: avatar, name, live subtitle, search, calls and the chat menu.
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
            HoverButton {
                id: title
                objectName: "headerTitle"
                width: buttons.x - 6
                height: 44
                onTapped: header.openTitle()
                Item {
                    width: title.width
                    height: 44
                    GradAvatar {
                        id: avatar
                        objectName: "headerAvatar"
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 32
                        gradient: header.gradient
                        initials: header.saved ? "" : header.initials
                        glyph: header.saved ? "M6 4h12v17l-6-4-6 4z" : ""
                        photo: header.saved ? "" : header.photo
                    }
                    Column {
                        x: avatar.x + avatar.width + 10
                        width: parent.width - x
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Text {
                            objectName: "headerName"
                            width: parent.width
                            text: header.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: ViewEnv.tokens.text
                            font: Style.ts(13, 500)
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
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                HeaderButton {
                    objectName: "headerSearch"
                    path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.3-4.3"
                    onTapped: header.openSearch()
                }
                HeaderButton {
                    visible: header.callsShown
                    path: "M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1.9.4 1.8.7 2.7a2 2 0 0 1-.5 2.1L8 9.8a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.5c.9.3 1.8.6 2.7.7a2 2 0 0 1 1.7 2z"
                }
                HeaderButton {
                    visible: header.callsShown
                    path: "M23 7l-7 5 7 5zM1 5h15v14H1z"
                }
                HeaderButton {
                    objectName: "headerMenu"
                    path: "M12 12h.01M12 5h.01M12 19h.01"
                    stroke: 3
                    onTapped: { const p = mapToItem(null, width / 2, height / 2); header.openMenu(p.x, p.y) }
                    onSecondaryTapped: p => header.openMenu(p.x, p.y)
                }
            }
        }
    }
}
