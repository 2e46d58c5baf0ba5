import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The desktop settings window: the section rail, a divider and the current section's body.
Item {
    id: root
    readonly property var settings: AppEnv.appState.settings
    readonly property string current: SettingsCatalog.desktopKey(settings.settingsSection)

    GlassPanel {
        objectName: "settingsWindow"
        anchors.centerIn: parent
        width: Math.min(760, root.width)
        height: Math.min(560, root.height)
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        radius: 22
        shadow: true
        MouseArea { anchors.fill: parent } // taps inside the window stay here
        SettingsRail {
            id: rail
            width: 236
            height: parent.height
            activeKey: SettingsCatalog.parentSection(root.current)
        }
        Rectangle {
            x: rail.width
            width: 1
            height: parent.height
            color: ViewEnv.tokens.border
        }
        Item {
            id: bodyArea
            x: rail.width + 1
            width: parent.width - x
            height: parent.height
            clip: true
            Flickable {
                id: scroller
                objectName: "settingsBodyScroll"
                anchors.fill: parent
                anchors.margins: 28
                contentHeight: body.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                MotionReveal {
                    width: scroller.width
                    implicitHeight: body.implicitHeight
                    dx: 18
                    dy: 0
                    animate: !root.settings.reduceMotion
                    SettingsSectionBody {
                        id: body
                        width: scroller.width
                        key: root.current
                    }
                }
            }
            HoverButton {
                objectName: "settingsClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                width: 34
                height: 34
                radius: 17
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.settings.closeSettings()
                SvgIcon {
                    width: 18
                    height: 18
                    path: "M6 6l12 12M18 6L6 18"
                    color: ViewEnv.tokens.dim
                }
            }
        }
    }
}
