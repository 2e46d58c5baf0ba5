import QtQuick
import Zelmor.Widgets

// A Markdown article or legal text, block by block (see Markdown.h); the text is parsed again on each change.
Column {
    id: root
    property string markdown: ""
    readonly property var blocks: Markdown.blocks(markdown)

    Repeater {
        model: root.blocks
        delegate: Loader {
            id: slot
            required property var modelData
            width: root.width
            sourceComponent: modelData.kind === "heading" ? heading
                             : modelData.kind === "paragraph" ? paragraph
                             : modelData.kind === "list" ? list
                             : modelData.kind === "quote" ? quote
                             : modelData.kind === "code" ? code
                             : modelData.kind === "rule" ? rule
                             : modelData.kind === "image" ? image : plain
            Component {
                id: plain
                Text {
                    text: slot.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#CCFFFFFF"
                    font: Style.mts(14)
                    lineHeight: 1.7
                }
            }
            Component {
                id: heading
                Item {
                    readonly property int level: slot.modelData.level
                    implicitHeight: label.implicitHeight + (level === 1 ? 28 : level === 2 ? 24 : 18)
                    Text {
                        id: label
                        y: parent.level === 1 ? 20 : parent.level === 2 ? 18 : 14
                        width: parent.width
                        text: slot.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font: Style.mts(parent.level === 1 ? 22 : parent.level === 2 ? 18 : 16,
                                        parent.level === 1 ? 800 : 700)
                    }
                }
            }
            Component {
                id: paragraph
                Item {
                    implicitHeight: label.implicitHeight + 12
                    Text {
                        id: label
                        width: parent.width
                        text: slot.modelData.rich
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        color: "#CCFFFFFF"
                        font: Style.mts(14)
                        lineHeight: 1.7
                    }
                }
            }
            Component {
                id: list
                Column {
                    bottomPadding: 12
                    Repeater {
                        model: slot.modelData.items
                        delegate: Row {
                            id: row
                            required property int index
                            required property string modelData
                            leftPadding: 8
                            bottomPadding: 4
                            Text {
                                width: 20
                                text: slot.modelData.markers[row.index]
                                textFormat: Text.PlainText
                                color: "#87FFFFFF"
                                font: Style.mts(14)
                            }
                            Text {
                                width: slot.width - 28
                                text: row.modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: "#CCFFFFFF"
                                font: Style.mts(14)
                                lineHeight: 1.6
                            }
                        }
                    }
                }
            }
            Component {
                id: quote
                Item {
                    implicitHeight: label.implicitHeight + 12
                    Rectangle { width: 3; height: label.implicitHeight; color: "#40B9A6FF" }
                    Text {
                        id: label
                        x: 15
                        width: parent.width - 15
                        text: slot.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#99FFFFFF"
                        font: Style.mts(14)
                        lineHeight: 1.6
                    }
                }
            }
            Component {
                id: code
                Item {
                    implicitHeight: box.height + 12
                    Rectangle {
                        id: box
                        width: parent.width
                        height: label.implicitHeight + 28
                        radius: 10
                        color: "#15FFFFFF"
                        border.color: "#15FFFFFF"
                        Text {
                            id: label
                            x: 14; y: 14
                            width: parent.width - 28
                            text: slot.modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#CCB9A6FF"
                            font.family: "monospace"
                            font.pixelSize: 13
                            lineHeight: 1.5
                        }
                    }
                }
            }
            Component {
                id: rule
                Item {
                    implicitHeight: 33
                    Rectangle { y: 16; width: parent.width; height: 1; color: "#20FFFFFF" }
                }
            }
            Component {
                id: image
                Item {
                    // A picture that fails to load (or is not allowed) leaves no trace.
                    readonly property bool shown: picture.status === Image.Ready
                    implicitHeight: shown ? picture.height + 12 : 0
                    Image {
                        id: picture
                        width: Math.min(parent.width, sourceSize.width)
                        height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
                        source: slot.modelData.src
                        visible: parent.shown
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        layer.enabled: parent.shown
                        layer.effect: RoundedClip { radius: 10 }
                    }
                }
            }
        }
    }
}
