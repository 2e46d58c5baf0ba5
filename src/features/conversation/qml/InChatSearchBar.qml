import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The in-chat search under the header: the query, "k из n" or "Нет совпадений", arrows through the hits
// (newest first: up is newer) and the cross that closes it.
Rectangle {
    id: bar
    readonly property var app: AppEnv.appState
    readonly property int hits: app ? app.jumps.inChatHitCount : 0

    objectName: "inChatSearchBar"
    height: 46
    color: ViewEnv.tokens.search
    // Full width it ends in a line; set in as a rounded plate it needs none.
    Rectangle {
        visible: bar.radius === 0
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    onVisibleChanged: if (visible) field.ensureFocus()
    SvgIcon {
        id: glass
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        size: 16
        path: "M21 21l-4.35-4.35M11 4a7 7 0 1 1 0 14 7 7 0 0 1 0-14Z"
        color: ViewEnv.tokens.dim
        strokeWidth: 1.8
    }
    SelectableEditableText {
        id: field
        editorName: "inChatSearchField"
        x: glass.x + glass.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: counter.x - x - 8
        text: bar.app ? bar.app.jumps.inChatQuery : ""
        textColor: ViewEnv.tokens.text
        selectionColor: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.28)
        cursorDelegate: Rectangle {
            width: 1.5
            color: ViewEnv.tokens.accent
            visible: field.input.cursorVisible
        }
        font: Style.ts(14)
        placeholder: ViewEnv.tr("Поиск в чате", ViewEnv.localeRev)
        placeholderColor: ViewEnv.tokens.dim
        onEdited: text => bar.app.jumps.setInChatQuery(text)
        onSubmitted: bar.app.jumps.nextMatch()
        Keys.onEscapePressed: bar.app.jumps.closeChatSearch()
    }
    Text {
        id: counter
        objectName: "inChatCounter"
        anchors.right: up.left
        anchors.rightMargin: text === "" ? 0 : 6
        anchors.verticalCenter: parent.verticalCenter
        text: bar.hits > 0 ? (bar.app.jumps.inChatHitIndex + 1) + " " + ViewEnv.tr("из", ViewEnv.localeRev) + " " + bar.hits
              : (field.text.trim() !== "" ? ViewEnv.tr("Нет совпадений", ViewEnv.localeRev) : "")
        textFormat: Text.PlainText
        color: ViewEnv.tokens.faint
        font: Style.ts(12)
    }
    Arrow {
        id: up
        objectName: "inChatPrev"
        accessibleName: ViewEnv.tr("Предыдущее совпадение", ViewEnv.localeRev)
        anchors.right: down.left
        anchors.rightMargin: 10
        path: "M18 15l-6-6-6 6"
        onTapped: bar.app.jumps.prevMatch()
    }
    Arrow {
        id: down
        objectName: "inChatNext"
        accessibleName: ViewEnv.tr("Следующее совпадение", ViewEnv.localeRev)
        anchors.right: close.left
        anchors.rightMargin: 12
        path: "M6 9l6 6 6-6"
        onTapped: bar.app.jumps.nextMatch()
    }
    Item {
        id: close
        objectName: "inChatClose"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        SvgIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            size: 16
            path: "M18 6 6 18M6 6l12 12"
            color: ViewEnv.tokens.dim
            strokeWidth: 2
        }
        ControlArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            accessibleName: ViewEnv.tr("Закрыть поиск", ViewEnv.localeRev)
            onClicked: {
                field.text = ""
                bar.app.jumps.closeChatSearch()
            }
        }
    }
    component Arrow: Item {
        id: arrow
        property string path
        property string accessibleName
        signal tapped
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        SvgIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            size: 18
            path: arrow.path
            color: bar.hits > 0 ? ViewEnv.tokens.dim : ViewEnv.tokens.faint
            strokeWidth: 1.8
        }
        ControlArea {
            anchors.fill: parent
            enabled: bar.hits > 0
            cursorShape: Qt.PointingHandCursor
            accessibleName: arrow.accessibleName
            onClicked: arrow.tapped()
        }
    }
}
