import QtQuick
import Zelmor.Widgets

// A user's main @handle with the other handles under it; takes no space when there is neither.
Column {
    id: root
    property string userName: ""
    property var others: []
    property color mainColor: ViewEnv.tokens.text
    property color secondaryColor: ViewEnv.tokens.dim
    property font mainFont: Style.ts(13.5, 500)
    property font secondaryFont: Style.ts(12.5, 400)
    readonly property string mainLine: Names.atHandle(userName)
    readonly property string caption: Names.otherHandlesCaption(userName, others)
    signal tapped()

    visible: mainLine !== "" || caption !== ""
    spacing: 2

    Text {
        visible: root.mainLine !== ""
        text: root.mainLine
        color: root.mainColor
        font: root.mainFont
        maximumLineCount: 2
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Text {
        visible: root.caption !== ""
        text: ViewEnv.tr("а также", ViewEnv.localeRev) + " " + root.caption
        color: root.secondaryColor
        font: root.secondaryFont
        textFormat: Text.PlainText
    }
}
