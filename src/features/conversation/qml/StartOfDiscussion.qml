import QtQuick
import Zelmor.Widgets

// Under the root message of an open comment thread: where the discussion of the post begins.
Item {
    id: root

    objectName: "startOfDiscussion"
    implicitWidth: box.width
    implicitHeight: box.height + 20

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: label.implicitWidth + 24
        height: label.implicitHeight + 10
        radius: 12
        color: ViewEnv.tokens.pillBg
        Text {
            id: label
            objectName: "startOfDiscussionText"
            anchors.centerIn: parent
            text: ViewEnv.tr("Начало обсуждения", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts(12.5, 500)
            color: ViewEnv.tokens.dim
        }
    }
}
