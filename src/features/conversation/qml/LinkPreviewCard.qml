import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// The preview of the first address of a message, under its text; nothing until the service answered.
Item {
    id: card
    property string url: ""
    property bool out: false
    property real maxWidth: 320
    signal open(var preview)

    readonly property var preview: url !== "" ? LinkPreviews.cardFor(url, LinkPreviews.rev) : ({})
    readonly property bool hasPreview: preview.url !== undefined
    readonly property bool talvik: hasPreview && preview.talvik
    readonly property bool band: hasPreview && !talvik && preview.image !== "" && picture.status !== Image.Error
    readonly property color lineColor: out ? "white" : ViewEnv.tokens.accentText
    readonly property real cardWidth: Math.min(320, maxWidth)

    objectName: "linkPreviewCard"
    implicitWidth: hasPreview ? cardWidth : 0
    implicitHeight: hasPreview ? box.height + 6 : 0
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: box
        visible: card.hasPreview
        y: 6
        width: card.cardWidth
        // Whole pixels: the layer's picture is whole, and stretched over a fractional height it drew the letter
        // tile's bottom edge a row apart under the two renderers.
        height: Math.ceil((card.band ? 160 : 0) + body.height)
        radius: 12
        color: card.out ? "#1FFFFFFF" : ViewEnv.tokens.cardBg
        // The picture and the left border clipped, anti-aliased, to the rounded card.
        layer.enabled: card.hasPreview
        layer.effect: RoundedClip { radius: 12 }

        Image {
            id: picture
            visible: card.band
            width: parent.width
            height: card.band ? 160 : 0
            source: card.hasPreview && !card.talvik ? card.preview.image : ""
            sourceSize.width: Math.round(320 * Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Rectangle {
            width: 3
            height: parent.height
            color: card.lineColor
        }
        Row {
            id: body
            y: card.band ? 160 : 0
            x: 10
            width: parent.width - 20
            topPadding: 8
            bottomPadding: 9
            spacing: 10

            Rectangle {
                visible: card.talvik
                width: 42
                height: 42
                radius: 9
                color: ViewEnv.tokens.accent
                clip: true
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: card.hasPreview ? card.preview.initial : ""
                    font: Style.ts(18, 700)
                    color: "white"
                }
                Image {
                    id: thumb
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: card.talvik ? card.preview.image : ""
                    sourceSize.width: Math.round(42 * Screen.devicePixelRatio)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    layer.enabled: status === Image.Ready
                    layer.effect: RoundedClip { radius: 9 }
                }
            }
            Column {
                width: body.width - (card.talvik ? 52 : 0)
                Text {
                    textFormat: Text.PlainText
                    visible: text !== ""
                    width: parent.width
                    text: card.hasPreview ? card.preview.siteName : ""
                    font: Style.ts(11, 700)
                    color: card.lineColor
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    textFormat: Text.PlainText
                    visible: text !== ""
                    width: parent.width
                    text: card.hasPreview ? card.preview.title : ""
                    font: Style.ts(13, 600)
                    color: card.out ? "white" : ViewEnv.tokens.text
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                Text {
                    textFormat: Text.PlainText
                    visible: text !== ""
                    width: parent.width
                    topPadding: 2
                    text: card.hasPreview ? card.preview.description : ""
                    font: Style.ts(12)
                    lineHeight: 1.3
                    color: card.out ? "#CCFFFFFF" : ViewEnv.tokens.dim
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                }
                Text {
                    textFormat: Text.PlainText
                    visible: card.talvik
                    topPadding: 6
                    text: ViewEnv.tr("Открыть в Zelmor Chat ›", ViewEnv.localeRev)
                    font: Style.ts(12, 700)
                    color: card.lineColor
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.open(card.preview)
        }
    }
}
