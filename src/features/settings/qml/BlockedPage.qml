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
        Repeater {
            model: root.pages ? root.pages.blockedRows : []
            Item {
                required property var modelData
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
                Text {
                    x: 64
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 110
                    text: parent.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: ViewEnv.tokens.text
                }
                HoverButton {
                    objectName: "unblock_" + parent.modelData.userId
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    radius: 16
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: AppEnv.appState.blocks.unblockUser(parent.modelData.userId)
                    SvgIcon {
                        width: 16
                        height: 16
                        path: "M6 6l12 12M18 6L6 18"
                        color: ViewEnv.tokens.dim
                    }
                }
            }
        }
    }
}
