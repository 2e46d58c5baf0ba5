import QtQuick
import Zelmor.Widgets
import Zelmor.Features.News

// The news column of the wide sign-in frame: refresh and close on top, then the cards.
Item {
    id: root
    required property NewsFeed feed
    property Item host: null
    signal open(int index, rect from)
    signal menu(int index, point at)
    function cardAt(index) { return list.itemAtIndex(index) }

    Row {
        id: top
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 24
        spacing: 4
        Item {
            width: 32; height: 32
            visible: root.feed.loading
            ArcSpinner { anchors.centerIn: parent; size: 16; color: "#80FFFFFF" }
        }
        IconBtn {
            objectName: "newsRefresh"
            visible: !root.feed.loading
            icon: "\ue145"
            accessibleName: ViewEnv.tr("Обновить", ViewEnv.localeRev)
            onTapped: root.feed.load()
        }
        IconBtn {
            objectName: "newsClose"
            icon: "\ue1b2"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            onTapped: root.feed.togglePanel()
        }
    }
    ListView {
        id: list
        objectName: "newsList"
        x: 16
        y: top.y + top.height + 12
        width: parent.width - 32
        height: parent.height - y - 24
        clip: true
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        model: root.feed.items
        delegate: NewsCard {
            required property int index
            required property var model
            cardIndex: index
            title: model.title
            date: model.date
            shortDate: model.shortDate
            body: model.body
            width: list.width
            host: root.host
            onOpen: (index, from) => root.open(index, from)
            onMenu: (index, at) => root.menu(index, at)
        }
    }
}
