import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Settings

// What a user listens to, watches or plays now: the source, the artwork, the title and artist or details, and
// for media a live progress bar with the times and, with an action link, a "Слушать" button.
Rectangle {
    id: root
    // The profile's activity map, when the card is given one whole; the fields below read it.
    property var activity: ({})
    property string kind: activity.kind !== undefined ? activity.kind : ""
    property string app: activity.app !== undefined ? activity.app : ""
    property string title: activity.title !== undefined ? activity.title : ""
    property string artist: activity.artist !== undefined ? activity.artist : ""
    property string details: activity.details !== undefined ? activity.details : ""
    property string art: activity.art !== undefined ? activity.art : "" // base64
    property real startedAt: activity.startedAt !== undefined ? activity.startedAt : 0
    property real endsAt: activity.endsAt !== undefined ? activity.endsAt : 0
    property string actionUri: activity.actionUri !== undefined ? activity.actionUri : ""
    property real now: Date.now()
    readonly property bool media: kind === "listening" || kind === "watching"
    readonly property color tint: kind === "watching" ? "#5B9BFF" : kind === "listening" ? "#1DB954"
                                                                                         : ViewEnv.tokens.accentText
    readonly property string times: SettingsFormat.playTimes(startedAt, endsAt, now)
    readonly property string gameLine: SettingsFormat.gameLine(details, startedAt, now)

    implicitHeight: column.implicitHeight + 26
    radius: 16
    color: ViewEnv.tokens.cardBg
    border.color: ViewEnv.tokens.border
    Timer {
        interval: 1000
        repeat: true
        running: root.visible
        onTriggered: root.now = Date.now()
    }
    Column {
        id: column
        x: 13
        y: 13
        width: parent.width - 26
        spacing: 10
        Text {
            objectName: "activityHeader"
            text: root.kind === "watching" ? ViewEnv.tr("Смотрит ", ViewEnv.localeRev) + root.app : root.kind === "listening" ? ViewEnv.tr("Слушает ", ViewEnv.localeRev) + root.app
                                                                                            : ViewEnv.tr("Играет в", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.tint
        }
        Row {
            width: parent.width
            spacing: 13
            Rectangle {
                width: root.media ? 74 : 58
                height: width
                radius: 13
                clip: true
                color: ViewEnv.tokens.accentSoft
                Image {
                    id: cover
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: root.art !== "" ? "data:image/jpeg;base64," + root.art : ""
                    fillMode: Image.PreserveAspectCrop
                }
                SvgIcon {
                    visible: !cover.visible
                    anchors.centerIn: parent
                    width: parent.width / 2
                    height: width
                    path: root.media ? "M3 14v-2a9 9 0 0 1 18 0v2M3 14h3v6H3ZM18 14h3v6h-3Z"
                                     : "M6 11h4M8 9v4M15 12h.01M18 10h.01M17.3 5H6.7a4 4 0 0 0-4 3.6L2 15a3 3 0 0 0 5.4 2l1.1-1.5h7l1.1 1.5a3 3 0 0 0 5.4-2l-.7-6.4A4 4 0 0 0 17.3 5Z"
                    color: root.tint
                }
            }
            Column {
                width: parent.width - (root.media ? 74 : 58) - 13
                Text {
                    objectName: "activityTitle"
                    width: parent.width
                    text: root.title !== "" || root.media ? root.title : root.app
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: ViewEnv.tokens.text
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: root.media ? root.artist : root.gameLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: ViewEnv.tokens.dim
                }
                Item { width: 1; height: 9 }
                Rectangle {
                    visible: root.media && root.times !== ""
                    width: parent.width
                    height: 4
                    radius: 3
                    color: ViewEnv.tokens.border
                    Rectangle {
                        width: parent.width * SettingsFormat.playFraction(root.startedAt, root.endsAt, root.now)
                        height: parent.height
                        radius: 3
                        color: root.tint
                    }
                }
                Item { visible: root.media && root.times !== ""; width: 1; height: 7 }
                Item {
                    visible: root.media
                    width: parent.width
                    height: Math.max(timesText.implicitHeight, listen.height)
                    Text {
                        id: timesText
                        objectName: "activityTimes"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.times
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: ViewEnv.tokens.faint
                    }
                    Rectangle {
                        id: listen
                        objectName: "activityListen"
                        visible: root.actionUri !== ""
                        anchors.right: parent.right
                        width: listenText.implicitWidth + 34
                        height: 26
                        radius: 13
                        color: "#1DB954"
                        SvgIcon {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            filled: true
                            path: "M6 4l14 8-14 8Z"
                            color: "#06301A"
                        }
                        Text {
                            id: listenText
                            x: 24
                            anchors.verticalCenter: parent.verticalCenter
                            text: ViewEnv.tr("Слушать", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: "#06301A"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: SettingsFormat.openActionLink(root.actionUri)
                        }
                    }
                }
            }
        }
    }
}
