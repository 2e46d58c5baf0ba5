import QtQuick
import Zelmor.Widgets

// A display name followed inline by the verified badge and an optional trailing badge.
Row {
    id: root
    property string name: ""
    property color color: ViewEnv.tokens.text
    property font font: Style.ts(15, 600)
    property bool verified: false
    property bool community: false
    property real badgeSize: 16
    property Component trailing

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.name
        color: root.color
        font: root.font
        textFormat: Text.PlainText
        lineHeight: 1.25
    }
    Item {
        visible: root.verified
        width: 5
        height: 1
    }
    VerifiedBadge {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.verified
        size: root.badgeSize
        community: root.community
        interactive: true
    }
    Item {
        visible: root.trailing !== null
        width: 6
        height: 1
    }
    Loader {
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.trailing
    }
}
