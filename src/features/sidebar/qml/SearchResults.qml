import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// The search results: tabs for the categories with results, then headers and rows.
Item {
    id: view
    property SidebarModel sidebar: SidebarModel {}
    property real sideInset: 8
    readonly property var rows: sidebar.resultRows

    Text {
        objectName: "searchNothing"
        visible: view.rows.length === 0
        anchors.centerIn: parent
        text: ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
        font: Style.ts(13.5)
        color: ViewEnv.tokens.dim
    }
    ListView {
        id: tabs
        objectName: "searchTabs"
        visible: view.rows.length > 0
        x: 8
        width: view.width - 16
        height: 40
        orientation: ListView.Horizontal
        spacing: 6
        topMargin: 6
        bottomMargin: 6
        model: view.sidebar.searchTabs
        delegate: Rectangle {
            id: tab
            required property string modelData
            readonly property bool selected: view.sidebar.searchCategory === modelData
            readonly property var labels: ({
                    "all": "Все",
                    "chats": "Чаты",
                    "people": "Люди",
                    "groups": "Группы и каналы",
                    "messages": "Сообщения"
                })
            objectName: "searchTab_" + modelData
            height: 28
            width: tabLabel.implicitWidth + 28
            radius: 16
            color: selected ? ViewEnv.tokens.accentSoft : ViewEnv.tokens.cardBg
            border.color: selected ? ViewEnv.tokens.accent : ViewEnv.tokens.border
            Text {
                id: tabLabel
                anchors.centerIn: parent
                text: ViewEnv.tr(tab.labels[tab.modelData], ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5, 600)
                color: tab.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
            }
            ControlArea {
                accessibleRole: Accessible.PageTab
                selected: tab.selected
                anchors.fill: parent
                onClicked: view.sidebar.searchCategory = tab.modelData
            }
        }
    }
    ListView {
        objectName: "searchList"
        visible: view.rows.length > 0
        y: tabs.height
        x: view.sideInset
        width: view.width - 2 * view.sideInset
        height: view.height - y
        clip: true
        topMargin: 8
        bottomMargin: 16
        model: view.rows
        delegate: Loader {
            id: entry
            required property var modelData
            required property int index
            width: ListView.view.width
            sourceComponent: modelData.kind === "header" ? headerRow : resultRow
            Component {
                id: headerRow
                Text {
                    topPadding: 10
                    bottomPadding: 4
                    leftPadding: 8
                    text: ViewEnv.tr(entry.modelData.key, ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12, 600)
                    color: ViewEnv.tokens.dim
                }
            }
            Component {
                id: resultRow
                TapFill {
                    objectName: "result_" + entry.modelData.key
                    width: entry.width
                    height: 58
                    pressedColor: ViewEnv.tokens.hover
                    padding: 0
                    onTapped: view.sidebar.openResult(entry.index)
                    GradAvatar {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 44
                        initialsSize: 14
                        gradient: entry.modelData.gradient
                        initials: entry.modelData.initials
                        photo: entry.modelData.photo
                    }
                    Text {
                        x: 63
                        y: entry.modelData.subtitle.length > 0 ? 11 : 19
                        width: parent.width - x - 8 - (time.visible ? time.implicitWidth + 6 : 0)
                        text: entry.modelData.title
                        textFormat: Text.PlainText
                        font: Style.ts(14, 600)
                        color: ViewEnv.tokens.text
                        elide: Text.ElideRight
                    }
                    Text {
                        id: time
                        visible: entry.modelData.time.length > 0
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        y: 13
                        text: entry.modelData.time
                        textFormat: Text.PlainText
                        font: Style.ts(11)
                        color: ViewEnv.tokens.faint
                    }
                    Text {
                        objectName: "resultSubtitle"
                        x: 63
                        y: 31
                        visible: entry.modelData.subtitle.length > 0
                        width: parent.width - x - 8
                        text: entry.modelData.kind === "message"
                              ? ViewEnv.highlight(entry.modelData.subtitle, AppEnv.appState.search.sidebarQuery,
                                                  ViewEnv.tokens.accent)
                              : ViewEnv.tr(entry.modelData.subtitle, ViewEnv.localeRev)
                        textFormat: entry.modelData.kind === "message" ? Text.StyledText : Text.PlainText
                        font: Style.ts(12.5)
                        color: ViewEnv.tokens.dim
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    // Chat and message results carry their chat's menu.
                    CtxTarget {
                        anchors.fill: parent
                        visible: entry.modelData.chatId.length > 0
                        kind: "chat"
                        chatId: entry.modelData.chatId
                    }
                }
            }
        }
    }
}
