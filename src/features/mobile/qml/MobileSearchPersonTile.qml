import QtQuick
import Zelmor.Widgets

// A person of the search tab's people row: avatar with an unread ring and badge, and the first name.
PressScale {
    id: tile
    required property var modelData
    signal picked(string chatId)

    objectName: "searchPerson_" + modelData.chatId
    width: 68
    height: 92
    pressedScale: 0.93
    onTapped: tile.picked(tile.modelData.chatId)

    Rectangle {
        id: ring
        x: 6
        y: 6
        width: 56
        height: 56
        radius: 28
        color: "transparent"
        border.width: 2
        border.color: tile.modelData.unread > 0 ? ViewEnv.tokens.accent : "transparent"
        GradAvatar {
            anchors.centerIn: parent
            diameter: 46
            initialsSize: 16
            gradient: tile.modelData.gradient
            initials: tile.modelData.initials
            photo: tile.modelData.photo
            glyph: tile.modelData.saved ? "M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v14Z" : ""
        }
        Rectangle {
            visible: tile.modelData.unread > 0
            x: ring.width - width + 2
            y: -2
            width: pill.width + 4
            height: pill.height + 4
            radius: 11
            color: MobileTokens.mStoryGap(ViewEnv.tokens)
            MobileSearchUnreadBadge {
                id: pill
                x: 2
                y: 2
                count: tile.modelData.unread
                muted: tile.modelData.muted
                size: 18
            }
        }
    }
    Text {
        y: ring.y + ring.height + 6
        width: tile.width
        horizontalAlignment: Text.AlignHCenter
        text: tile.modelData.firstName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Style.mts(11.5, 500)
        color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.72) : ViewEnv.tokens.dim
    }
}
