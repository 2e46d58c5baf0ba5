import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// One row of the desktop rail: the section's title; the active one in full text colour.
HoverButton {
    id: root
    property string key: ""
    property int position: 0
    property bool active: false
    objectName: "settingsNav_" + key
    height: 44
    hoverColor: ViewEnv.tokens.hover
    padding: 0
    onTapped: SettingsCatalog.openSection(AppEnv.appState, root.key)
    // Arrows go along the rail's sections.
    Keys.onUpPressed: Access.stepFocus(root, false, root.parent)
    Keys.onDownPressed: Access.stepFocus(root, true, root.parent)
    MotionReveal {
        anchors.fill: parent
        index: root.position
        dx: -14
        dy: 0
        animate: !AppEnv.appState.settings.reduceMotion
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            text: SettingsCatalog.titleFor(root.key, ViewEnv.localeRev)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: root.active ? Font.DemiBold : Font.Normal
            color: root.active ? ViewEnv.tokens.text : ViewEnv.tokens.dim
            Behavior on color { ColorAnimation { duration: 300 } }
        }
    }
}
