import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// A row of the narrow root: icon plate, title, subtitle and a chevron.
HoverButton {
    id: root
    property string key: ""
    property bool separated: false
    readonly property bool plura: key === "plura"
    objectName: "settingsRow_" + key
    height: 56
    implicitWidth: 320
    hoverColor: ViewEnv.tokens.hover
    padding: 0
    onTapped: SettingsCatalog.openSection(AppEnv.appState, root.key)
    Rectangle {
        visible: root.separated
        x: 48
        width: parent.width - 48
        height: 1
        color: ViewEnv.tokens.border
    }
    Rectangle {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 26
        radius: 8
        color: root.plura ? Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.22)
                          : (ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.12) : ViewEnv.tokens.hover)
        SvgIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            path: SettingsCatalog.icon(root.key)
            color: root.plura ? ViewEnv.tokens.accentText : ViewEnv.tokens.text
        }
    }
    Column {
        x: 48
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 80
        Text {
            width: parent.width
            text: SettingsCatalog.sourceTitle(root.key) !== ""
                  ? SettingsCatalog.titleFor(root.key, ViewEnv.localeRev) : root.key
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 15
            color: root.plura ? ViewEnv.tokens.accentText : ViewEnv.tokens.text
        }
        Text {
            readonly property string line: SettingsCatalog.subtitle(root.key, ViewEnv.localeRev)
            visible: line !== ""
            width: parent.width
            text: line
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.5) : ViewEnv.tokens.dim
        }
    }
    SvgIcon {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        path: "M9 18l6-6-6-6"
        color: ViewEnv.tokens.faint
    }
}
