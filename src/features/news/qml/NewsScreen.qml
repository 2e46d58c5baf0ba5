import QtQuick
import Zelmor.Widgets
import Zelmor.Features.News

// The full-window news: the list of cards, or one article with a back mark. Back goes article → list →
// closed; "✕" closes at once.
Rectangle {
    id: root
    objectName: "newsScreen"
    signal closeRequested()
    readonly property NewsFeed feed: NewsFeed { clearOnLoad: true }
    color: "#F20B0716"
    focus: true

    function back() { if (!feed.back()) root.closeRequested() }

    Component.onCompleted: feed.load() // its InputSink takes the keys
    Keys.onEscapePressed: root.back()
    Keys.onBackPressed: root.back()
    InputSink {}

    Item {
        id: header
        width: parent.width
        height: 52
        Row {
            x: 18
            width: parent.width - 30
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Text {
                id: backMark
                objectName: "newsBack"
                visible: root.feed.article >= 0
                rightPadding: 12
                text: "‹"
                color: "white"
                font: Style.mts(26)
                lineHeight: 1
                anchors.verticalCenter: parent.verticalCenter
                ControlArea {
                    anchors.fill: parent
                    accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
                    onClicked: root.back()
                }
            }
            Text {
                width: header.width - 30 - (backMark.visible ? backMark.width : 0) - closeMark.width
                text: root.feed.article >= 0 ? root.feed.articleTitle : ViewEnv.tr("Новости", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: "white"
                font: Style.mtsH(800, 18)
                elide: Text.ElideRight
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: closeMark
                objectName: "newsCloseScreen"
                leftPadding: 6
                rightPadding: 6
                text: "✕"
                color: "#99FFFFFF"
                font: Style.mts(16)
                anchors.verticalCenter: parent.verticalCenter
                ControlArea {
                    anchors.fill: parent
                    accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                    onClicked: root.closeRequested()
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#14FFFFFF" }
    }
    Item {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Text {
            anchors.centerIn: parent
            visible: !root.feed.loaded
            text: ViewEnv.tr("Загружаем новости…", ViewEnv.localeRev)
            color: "#99FFFFFF"
            font: Style.mts(14)
        }
        Column {
            anchors.centerIn: parent
            visible: root.feed.empty
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Не удалось загрузить новости", ViewEnv.localeRev)
                color: "#99FFFFFF"
                font: Style.mts(14)
            }
            Rectangle {
                objectName: "newsRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: retry.implicitWidth + 32
                height: 36
                radius: 18
                color: "#FF7C5CFF"
                Text {
                    id: retry
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Повторить", ViewEnv.localeRev)
                    color: "white"
                    font: Style.mts(13, 600)
                }
                ControlArea { anchors.fill: parent; onClicked: root.feed.load() }
            }
        }
        ListView {
            id: list
            objectName: "newsScreenList"
            anchors.fill: parent
            anchors.margins: 16
            visible: root.feed.hasNews && root.feed.article < 0
            spacing: 10
            clip: true
            model: root.feed.items
            delegate: Rectangle {
                id: card
                required property int index
                required property string title
                required property string date
                required property string longDate
                required property string summary
                width: list.width
                height: cardText.implicitHeight + 28
                radius: 14
                color: "#0DFFFFFF"
                border.color: "#1AFFFFFF"
                Column {
                    id: cardText
                    x: 14; y: 14
                    width: parent.width - 28
                    Text {
                        width: parent.width
                        text: card.title
                        textFormat: Text.PlainText
                        color: "white"
                        font: Style.mts(15, 700)
                        wrapMode: Text.Wrap
                    }
                    Item { width: 1; height: 3; visible: card.date !== "" }
                    Text {
                        visible: card.date !== ""
                        text: card.longDate
                        textFormat: Text.PlainText
                        color: "#80FFFFFF"
                        font: Style.mts(11.5)
                    }
                    Item { width: 1; height: 8; visible: card.summary !== "" }
                    Text {
                        visible: card.summary !== ""
                        width: parent.width
                        text: card.summary
                        textFormat: Text.PlainText
                        color: "#B3FFFFFF"
                        font: Style.mts(13)
                        lineHeight: 1.5
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
                // A card reads as its title, date and summary.
                ControlArea {
                    anchors.fill: parent
                    accessibleRole: Accessible.ListItem
                    onClicked: root.feed.openArticle(card.index)
                }
            }
        }
        Flickable {
            id: article
            objectName: "newsScreenArticle"
            anchors.fill: parent
            visible: root.feed.article >= 0
            clip: true
            contentHeight: articleColumn.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: articleColumn
                x: 20; y: 20
                width: article.width - 40
                Text {
                    visible: root.feed.articleDate !== ""
                    text: root.feed.articleDate
                    textFormat: Text.PlainText
                    color: "#80FFFFFF"
                    font: Style.mts(12.5)
                }
                Item { width: 1; height: 12; visible: root.feed.articleDate !== "" }
                MarkdownBody {
                    width: parent.width
                    markdown: root.feed.articleBody
                }
            }
        }
    }
}
