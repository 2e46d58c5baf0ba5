import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Legal

// The consent row of a new account: the check box, and the sentence whose two document names open the
// documents. Only the box toggles acceptance; the row keeps none of its own.
Item {
    id: root
    property bool accepted: false
    signal toggled(bool accepted)
    signal openRequested(int doc)

    implicitWidth: 320
    implicitHeight: 16 + Math.max(box.y + box.height, sentence.height)

    Rectangle {
        id: box
        objectName: "terms-checkbox"
        y: 16 + 1
        width: 20
        height: 20
        radius: 6
        color: root.accepted ? "#7C5CFF" : "#14FFFFFF"
        border.width: 1
        border.color: root.accepted ? "#9B7DFF" : "#1FFFFFFF"
        Behavior on color { ColorAnimation { duration: 150 } }
        Behavior on border.color { ColorAnimation { duration: 150 } }
        Text {
            anchors.centerIn: parent
            visible: root.accepted
            text: "\ue06c"
            font.family: "lucide"
            font.pixelSize: 14
            color: "white"
        }
        ControlArea {
            accessibleRole: Accessible.CheckBox
            checked: root.accepted
            accessibleName: sentence.text !== "" ? Accessible.stripHtml(sentence.text) : ""
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled(!root.accepted)
        }
    }
    Text {
        id: sentence
        objectName: "termsText"
        x: box.width + 10
        y: 16
        width: Math.max(0, root.width - x)
        text: ViewEnv.localeRev >= 0 ? LegalDoc.termsSentence() : ""
        textFormat: Text.RichText
        wrapMode: Text.WordWrap
        color: "#8CF4F1FF"
        font: Style.ts(12.5, 400)
        lineHeight: 1.4
        onLinkActivated: (link) => root.openRequested(link === "privacy" ? LegalDoc.Privacy : LegalDoc.Terms)
        HoverHandler {
            cursorShape: sentence.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
