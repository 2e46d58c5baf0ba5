import QtQuick
import Zelmor.Widgets
import Zelmor.Features.News

// The open article: title, long date, "На сайте" and close in the header, the Markdown body below.
Item {
    id: root
    property string title: ""
    property string date: ""
    property string body: ""
    signal closeRequested()

    Item {
        id: header
        width: parent.width
        height: titles.implicitHeight + 32
        Column {
            id: titles
            x: 24; y: 16
            width: parent.width - 48 - 16 - site.width - 8 - 32
            spacing: 4
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                color: "white"
                font: Style.mts(20, 800)
                wrapMode: Text.Wrap
            }
            Text {
                visible: root.date !== ""
                text: root.date
                textFormat: Text.PlainText
                color: "#80FFFFFF"
                font: Style.mts(12.5, 500)
            }
        }
        NewsModalAction {
            id: site
            anchors.right: close.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            label: ViewEnv.tr("На сайте", ViewEnv.localeRev)
            onTapped: NewsService.openInBrowser()
        }
        IconBtn {
            id: close
            objectName: "articleClose"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            icon: "\ue1b2"
            onTapped: root.closeRequested()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#14FFFFFF" }
    }
    Flickable {
        id: scroll
        objectName: "articleScroll"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentHeight: md.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        MarkdownBody {
            id: md
            x: 24; y: 24
            width: scroll.width - 48
            markdown: root.body
        }
    }
}
