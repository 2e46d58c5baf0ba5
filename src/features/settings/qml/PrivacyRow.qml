import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// One visibility row: the label and a chooser of "all" or "nobody"; any other stored value shows "all".
Item {
    id: root
    property string prefKey: ""
    property string label: ""
    property var options: []
    readonly property var settings: AppEnv.appState.settings
    SettingsPages {
        id: pages
        app: AppEnv.appState
    }
    objectName: "privacy_" + prefKey
    width: parent ? parent.width : 0
    implicitHeight: 52
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - chooser.width - 12
        text: ViewEnv.tr(root.label, ViewEnv.localeRev)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 15
        color: ViewEnv.tokens.text
    }
    SettingsDropdown {
        id: chooser
        objectName: "privacyChooser_" + root.prefKey
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        value: pages.privacyPrefs[root.prefKey] === "nobody" ? "nobody" : "all"
        options: root.options
        onChanged: key => root.settings.setPrivacyPref(root.prefKey, key)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
}
