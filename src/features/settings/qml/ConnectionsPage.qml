import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// Which activity sources the account shares, what is shared now, and the detected applications.
Column {
    id: root
    property var pages: null
    readonly property var prefs: AppEnv.appState.preferences
    spacing: 12
    topPadding: 14
    bottomPadding: 16

    SubCard {
        Repeater {
            model: [{source: "spotify", tile: "#1DB954", glyph: "🎧", title: "Музыка и видео",
                     subtitle: "Любое медиа из системного «Сейчас играет»"},
                    {source: "games", tile: "#241A40", glyph: "🎮", title: "Игры и приложения",
                     subtitle: "Игры и приложения · десктоп"}]
            Item {
                required property var modelData
                required property int index
                width: root.width
                height: 68
                Rectangle {
                    visible: parent.index > 0
                    width: parent.width
                    height: 1
                    color: ViewEnv.tokens.border
                }
                Rectangle {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    radius: 12
                    color: parent.modelData.tile
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: parent.parent.modelData.glyph
                        font.pixelSize: 20
                    }
                }
                Column {
                    x: 68
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 130
                    Text {
                        width: parent.width
                        text: ViewEnv.tr(parent.parent.modelData.title, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.bold: true
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        width: parent.width
                        text: ViewEnv.tr(parent.parent.modelData.subtitle, ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: ViewEnv.tokens.dim
                    }
                }
                SourceToggle {
                    objectName: "source_" + parent.modelData.source
                    accessibleName: ViewEnv.tr(parent.modelData.title, ViewEnv.localeRev)
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    checked: parent.modelData.source === "spotify" ? root.prefs.actSpotify : root.prefs.actGames
                    onChanged: value => root.prefs.toggleSource(parent.modelData.source, value)
                }
            }
        }
    }
    Row {
        width: parent.width
        spacing: 8
        Rectangle {
            objectName: "activityDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: root.pages && root.pages.sharing ? ViewEnv.tokens.online : ViewEnv.tokens.faint
        }
        Text {
            textFormat: Text.PlainText
            id: caption
            text: ViewEnv.tr("Сейчас транслируется:", ViewEnv.localeRev)
            font.pixelSize: 13
            color: ViewEnv.tokens.dim
        }
        Text {
            objectName: "activityLine"
            width: parent.width - caption.implicitWidth - 24
            text: root.pages ? root.pages.activityLine : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: ViewEnv.tokens.text
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: root.pages ? root.pages.detectedApps.length > 0 : false
        text: ViewEnv.tr("Обнаруженные приложения и игры", ViewEnv.localeRev)
        font.pixelSize: 13
        font.bold: true
        color: ViewEnv.tokens.accentText
    }
    SubCard {
        visible: root.pages ? root.pages.detectedApps.length > 0 : false
        Repeater {
            model: root.pages ? root.pages.detectedApps : []
            Item {
                required property var modelData
                width: root.width
                height: 56
                Rectangle {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    radius: 10
                    color: ViewEnv.tokens.accentSoft
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "🕹️"
                        font.pixelSize: 18
                    }
                }
                Text {
                    x: 60
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 120
                    text: parent.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: ViewEnv.tokens.text
                }
                SourceToggle {
                    accessibleName: parent.modelData.name
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    checked: parent.modelData.enabled
                    onChanged: value => root.prefs.setAppEnabled(parent.modelData.appId, value)
                }
            }
        }
    }
}
