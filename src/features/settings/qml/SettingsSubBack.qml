import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The back header of a sub-section: a chevron and the title; the whole row leads to the back target.
Item {
    id: root
    property string title: ""
    property string backTo: "privacy"
    width: parent ? parent.width : 0
    implicitHeight: label.implicitHeight + 20
    SvgIcon {
        y: (label.implicitHeight - 18) / 2
        width: 18
        height: 18
        path: "M15 18l-6-6 6-6"
        color: ViewEnv.tokens.dim
    }
    Text {
        id: label
        x: 28
        width: parent.width - 28
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 22
        color: ViewEnv.tokens.text
    }
    ControlArea {
        anchors.fill: parent
        accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
        onClicked: AppEnv.appState.settings.settingsSection = root.backTo
    }
}
