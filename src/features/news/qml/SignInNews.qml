import QtQuick
import Zelmor.Widgets
import Zelmor.Features.News

// The news side of the wide sign-in frame: the panel along the right edge, the reopen button, and the card
// menu and article layers over the whole frame. `cardShift` is how far the card moves left for the panel.
// The article is made on its first opening and kept: most starts never open one.
Item {
    id: root
    readonly property NewsFeed feed: NewsFeed {}
    // 0 closed, 1 open; drives the card, the panel and the reopen button together.
    property real v: feed.panelOpen ? 1 : 0
    Behavior on v { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 400; easing.type: Easing.InOutCubic } }
    readonly property real cardShift: feed.hasNews ? -(150 + 80) * v : 0

    Component.onCompleted: feed.load()

    NewsPanel {
        id: panel
        objectName: "newsPanel"
        visible: root.feed.hasNews && root.v > 0
        x: parent.width - 320 + 320 * (1 - root.v)
        width: 320
        height: parent.height
        opacity: root.v
        // Nothing under the menu or the article takes a tap.
        enabled: !(article.item && article.item.visible) && !menu.active
        feed: root.feed
        host: root
        onOpen: (index, from) => root.showArticle(index, from)
        onMenu: (index, at) => { menu.index = index; menu.at = at; menu.active = true }
    }
    IconBtn {
        objectName: "newsReopen"
        visible: root.feed.hasNews && opacity > 0
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        icon: "\ue06e"
        opacity: root.feed.panelOpen ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: ViewEnv.reduceMotion ? 0 : 300 } }
        onTapped: root.feed.togglePanel()
    }
    Loader {
        id: menu
        property int index: -1
        property point at: Qt.point(0, 0)
        anchors.fill: parent
        active: false
        sourceComponent: NewsContextMenu {
            at: menu.at
            onDismissed: menu.active = false
            onChosen: (action) => root.choose(action)
        }
    }
    Loader {
        id: article
        anchors.fill: parent
        active: false
        focus: item !== null && item.visible
        onLoaded: item.focus = Qt.binding(() => item.visible)
    }

    function showArticle(index, from) {
        if (!article.item)
            article.setSource("NewsArticleMorph.qml", { objectName: "newsArticle", feed: root.feed })
        article.active = true
        article.item.show(index, from)
    }
    // The menu goes first; what the entry opens stays.
    function choose(action) {
        menu.active = false
        if (action === "open")
            root.showArticle(menu.index, cardRect(menu.index))
        else if (action === "browser")
            NewsService.openInBrowser()
        else
            NewsService.copyLink()
    }
    function cardRect(index) {
        const card = panel.cardAt(index)
        return card ? card.cardRect() : Qt.rect(0, 0, 0, 0)
    }
}
