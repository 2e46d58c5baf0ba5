import QtQuick
import Zelmor.Widgets

// The guild menu over the channel pane: a tap outside the panel closes it; each entry is one row.
Item {
    id: root
    property var entries: []
    signal closed()
    signal chosen(string key)

    MouseArea {
        objectName: "guildsMenuScrim"
        anchors.fill: parent
        onClicked: root.closed()
    }
    MGlass {
        objectName: "guildsMenu"
        x: 10
        y: 48
        width: parent.width - 20
        height: column.height + 12
        radius: 16
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 6
            y: 6
            width: parent.width - 12
            Repeater {
                model: root.entries
                TapFill {
                    id: entry
                    required property var modelData
                    objectName: "guildsMenu_" + modelData.key
                    width: column.width
                    height: 44
                    padding: 0
                    radius: 10
                    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
                    onTapped: root.chosen(modelData.key)
                    Text {
                        x: 12
                        y: (44 - height) / 2
                        text: ViewEnv.tr(entry.modelData.label, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.mts(15)
                        color: entry.modelData.tone === "accent" ? ViewEnv.tokens.accentText
                             : entry.modelData.tone === "danger" ? "#E5484D" : ViewEnv.tokens.text
                    }
                }
            }
        }
    }
}
