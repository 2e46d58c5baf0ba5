import QtQuick
import Zelmor.Widgets

// One news item of the sign-in panel: title, short date and a four-line preview of the article.
Rectangle {
    id: root
    property int cardIndex: -1
    property string title: ""
    property string date: ""
    property string shortDate: ""
    property string body: ""
    // The card's rectangle in the coordinates of `host`.
    property Item host: null
    signal open(int index, rect from)
    signal menu(int index, point at)

    // A button of the panel for screen readers and the keyboard: read as its title and date, Enter opens the
    // article, the menu key its menu.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + date
    Accessible.focusable: true
    Accessible.onPressAction: root.open(root.cardIndex, root.cardRect())
    Keys.onReturnPressed: root.open(root.cardIndex, root.cardRect())
    Keys.onEnterPressed: root.open(root.cardIndex, root.cardRect())
    Keys.onSpacePressed: root.open(root.cardIndex, root.cardRect())
    Keys.onPressed: event => event.accepted = Access.isMenuKey(event.key, event.modifiers) && root.menuByKey()
    function menuByKey() { root.menu(root.cardIndex, root.host ? root.mapToItem(root.host, width / 2, height / 2) : Qt.point(width / 2, height / 2)); return true }
    FocusRing { controlRadius: root.radius }

    function cardRect() { return host ? mapToItem(host, 0, 0, width, height) : Qt.rect(0, 0, 0, 0) }

    implicitHeight: content.implicitHeight + 32
    radius: 16
    color: hover.hovered ? "#0DFFFFFF" : "transparent"
    border.width: 1
    border.color: hover.hovered ? "#30FFFFFF" : "transparent"
    Behavior on color { ColorAnimation { duration: 180 } }
    Behavior on border.color { ColorAnimation { duration: 180 } }

    Column {
        id: content
        x: 16; y: 16
        width: root.width - 32
        spacing: 8
        Row {
            width: parent.width
            spacing: root.date === "" ? 0 : 12
            Text {
                width: parent.width - (dateText.visible ? dateText.implicitWidth + 12 : 0)
                text: root.title
                textFormat: Text.PlainText
                color: "white"
                font: Style.mts(14, 700)
                lineHeight: 1.3
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                id: dateText
                visible: root.date !== ""
                text: root.shortDate
                textFormat: Text.PlainText
                color: "#80FFFFFF"
                font: Style.mts(11.5, 500)
            }
        }
        MarkdownPreview {
            width: parent.width
            markdown: root.body
            lines: 4
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: root.open(root.cardIndex, root.cardRect())
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) root.menu(root.cardIndex, root.host ? root.mapToItem(root.host, point.position) : point.position)
    }
}
