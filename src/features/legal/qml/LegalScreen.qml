import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Legal

// The full-window page of one legal document: the header with the way back, then the text, or the link to
// the public web page when the document cannot be shown.
Rectangle {
    id: root
    property int doc: LegalDoc.Privacy
    property real topInset: 0
    signal closeRequested()

    color: "#0B0716"
    focus: true
    Keys.onEscapePressed: root.closeRequested()
    Keys.onBackPressed: root.closeRequested()

    LegalPage {
        id: page
        doc: root.doc
    }
    InputSink {}

    Item {
        id: header
        width: parent.width
        height: root.topInset + 8 + Math.max(back.height, title.height) + 12
        Text {
            id: back
            objectName: "legalBack"
            x: 8
            y: root.topInset + 8
            width: 32
            text: "‹"
            color: "white"
            font: Style.ts(26, 500)
            horizontalAlignment: Text.AlignHCenter
            ControlArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.closeRequested()
            }
        }
        Text {
            id: title
            objectName: "legalTitle"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: back.verticalCenter
            text: ViewEnv.localeRev >= 0 ? page.title : ""
            textFormat: Text.PlainText
            color: "white"
            font: Style.ts(18, 800)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#15FFFFFF"
        }
    }
    Column {
        objectName: "legalFailed"
        visible: page.failed
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 48)
        spacing: 14
        Text {
            width: parent.width
            text: ViewEnv.tr("Не удалось открыть", ViewEnv.localeRev)
            color: "#99FFFFFF"
            font: Style.ts(14, 400)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "legal-public-link"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ViewEnv.tr("Открыть на сайте", ViewEnv.localeRev)
            color: "#C4B5FD"
            font.family: Style.ts(14, 600).family
            font.pixelSize: 14
            font.weight: 600
            font.underline: true
            ControlArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: page.openPublicPage()
            }
        }
    }
    Flickable {
        objectName: "legalBody"
        visible: page.loaded
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: body.height + 16 + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        MarkdownBody {
            id: body
            objectName: "legalMarkdown"
            x: 20
            y: 16
            width: Math.max(0, parent.width - 40)
            markdown: page.text
        }
    }
}
