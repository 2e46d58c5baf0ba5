import QtQuick
import Zelmor.Widgets
import Zelmor.Features.News

// The article growing out of its card over a darkening backdrop; closing fades the text first and shrinks
// the panel back into the card.
Item {
    id: root
    required property NewsFeed feed
    // The card's rectangle in this item's coordinates.
    property rect origin: Qt.rect(0, 0, 0, 0)
    property real progress: 0
    property bool opening: true
    readonly property real t: NewsService.morphCurve(progress, opening)
    readonly property rect box: NewsService.morphRect(origin, NewsService.articleRect(Qt.size(width, height)), t)
    visible: progress > 0 || opening && root.feed.article >= 0

    function show(index, from) {
        origin = from
        opening = true
        root.feed.openArticle(index)
        closeAnim.stop()
        openAnim.from = progress
        openAnim.duration = ViewEnv.reduceMotion ? 0 : 350 * (1 - progress)
        openAnim.start()
        root.forceActiveFocus() // Escape and back reach the article, not the card's input
    }
    function hide() {
        if (root.feed.article < 0 || !opening)
            return
        opening = false
        openAnim.stop()
        closeAnim.from = progress
        closeAnim.duration = ViewEnv.reduceMotion ? 0 : 350 * progress
        closeAnim.start()
    }

    NumberAnimation { id: openAnim; target: root; property: "progress"; to: 1 }
    NumberAnimation {
        id: closeAnim
        target: root
        property: "progress"
        to: 0
        onFinished: root.feed.closeArticle()
    }

    Rectangle {
        objectName: "articleBackdrop"
        anchors.fill: parent
        color: "black"
        opacity: Math.min(Math.max(0.65 * root.t, 0), 0.65)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onClicked: root.hide() }
    }
    Rectangle {
        objectName: "articlePanel"
        x: root.box.x
        y: root.box.y
        width: root.box.width
        height: root.box.height
        radius: 16 + 4 * root.t
        color: Qt.rgba(20 / 255, 14 / 255, 34 / 255, 0.7 + 0.3 * root.t)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12 * root.t)
        clip: true
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        NewsArticleContent {
            objectName: "articleContent"
            anchors.fill: parent
            visible: root.t > 0.3
            opacity: Math.min(Math.max((root.t - 0.3) / 0.7, 0), 1)
            title: root.feed.articleTitle
            date: root.feed.articleDate
            body: root.feed.articleBody
            onCloseRequested: root.hide()
        }
    }
    Keys.onEscapePressed: root.hide()
    Keys.onBackPressed: root.hide()
}
