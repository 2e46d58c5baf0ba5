import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "От модерации": one card per notice, each with its own appeal box keyed by its case id.
Rectangle {
    id: root
    property var notices: []
    property var appeals: null
    readonly property bool wide: width >= 720
    signal closeRequested()

    color: ViewEnv.tokens.panel

    InputSink {}
    ModerationHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("От модерации", ViewEnv.localeRev)
        wide: root.wide
        onBackRequested: root.closeRequested()
        onCloseRequested: root.closeRequested()
    }
    Text {
        objectName: "noticesEmpty"
        anchors.centerIn: parent
        visible: root.notices.length === 0
        text: ViewEnv.tr("Сообщений нет", ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.dim
    }
    ListView {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.wide ? Math.min(680, root.width) : root.width
        topMargin: 12
        spacing: 10
        clip: true
        model: root.notices
        delegate: NoticeCard {
            required property var modelData
            x: 12
            width: ListView.view.width - 24
            notice: modelData
            appeals: root.appeals
        }
    }
}
