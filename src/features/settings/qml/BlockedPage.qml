import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The blocked users, each with a button that unblocks them at once.
Column {
    id: root
    property var pages: null
    spacing: 12
    topPadding: 14
    bottomPadding: 16
    Text {
        textFormat: Text.PlainText
        objectName: "blockedEmpty"
        visible: (root.pages ? root.pages.blockedRows.length : 0) === 0
        text: ViewEnv.tr("Список пуст", ViewEnv.localeRev)
        font.pixelSize: 14
        color: ViewEnv.tokens.dim
    }
    SubCard {
        visible: (root.pages ? root.pages.blockedRows.length : 0) > 0
        // One Tab stop: arrows go along the people, Enter or Space unblocks the current one.
        Repeater {
            id: blockedRows
            property int currentRow: 0
            model: root.pages ? root.pages.blockedRows : []
            Item {
                id: blockedRow
                required property var modelData
                required property int index
                objectName: "blocked_" + modelData.userId
                width: root.width
                height: 58
                GradAvatar {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 42
                    gradient: parent.modelData.gradient
                    initials: parent.modelData.monogram
                }
                Column {
                    x: 64
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 64 - unblock.width - 20
                    Text {
                        width: parent.width
                        text: parent.parent.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        visible: text !== ""
                        width: parent.width
                        text: parent.parent.modelData.handle || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: ViewEnv.tokens.dim
                    }
                }
                HoverButton {
                    id: unblock
                    objectName: "unblock_" + parent.modelData.userId
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: unblockLabel.implicitWidth + 16
                    height: 32
                    radius: 10
                    hoverColor: ViewEnv.tokens.hover
                    activeFocusOnTab: false
                    onTapped: AppEnv.appState.blocks.unblockUser(parent.modelData.userId)
                    Text {
                        id: unblockLabel
                        text: ViewEnv.tr("Разблокировать", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: ViewEnv.tokens.accentText
                    }
                }
                ListRowArea {
                    objectName: "blockedRow_" + blockedRow.modelData.userId
                    rows: blockedRows
                    rowIndex: blockedRow.index
                    onActivated: AppEnv.appState.blocks.unblockUser(blockedRow.modelData.userId)
                }
            }
        }
    }
}
