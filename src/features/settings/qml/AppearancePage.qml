import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The full-window appearance editor: the choices on the left, a live mock-up of the chat list and a
// conversation on the right, both drawn from the current tokens. It keeps nothing; every choice goes to the
// settings state, which stores it.
Item {
    id: root
    readonly property var settings: AppEnv.appState ? AppEnv.appState.settings : null
    property bool shown: false

    onVisibleChanged: if (visible) shown = true
    Component.onCompleted: if (visible) shown = true

    GlassPanel {
        objectName: "appearancePanel"
        x: ViewEnv.tokens.gap
        y: ViewEnv.tokens.gap + 34
        width: Math.max(0, root.width - 2 * ViewEnv.tokens.gap)
        height: Math.max(0, root.height - 2 * ViewEnv.tokens.gap - 34)
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        radius: ViewEnv.tokens.rad
        shadow: true
        MouseArea { anchors.fill: parent } // taps inside the page stay here
        Item {
            id: bar
            width: parent.width
            height: 58
            HoverButton {
                id: back
                objectName: "appearanceBack"
                accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 38
                height: 38
                radius: 19
                hoverColor: ViewEnv.tokens.hover
                onTapped: if (root.settings) root.settings.closeAppearance()
                SvgIcon {
                    width: 18
                    height: 18
                    path: "M19 12H5M12 19l-7-7 7-7"
                    color: ViewEnv.tokens.text
                }
            }
            Text {
                objectName: "appearanceTitle"
                x: back.x + back.width
                width: parent.width - x
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: ViewEnv.tr("Оформление", ViewEnv.localeRev)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.ts(15, 600)
                color: ViewEnv.tokens.text
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
        }
        // The choices and the mock-up are made when the page first shows: the shell keeps the page mounted and
        // hidden, and hidden items still build their texts and pictures.
        Loader {
            id: controls
            y: bar.height
            width: 432
            height: parent.height - bar.height
            active: root.shown
            sourceComponent: AppearanceControls { settings: root.settings }
        }
        Rectangle {
            x: controls.width
            y: bar.height
            width: 1
            height: controls.height
            color: ViewEnv.tokens.border
        }
        // Kept inside the panel's border line.
        Loader {
            x: controls.width + 1
            y: bar.height
            width: parent.width - x - 1
            height: controls.height - 1
            active: root.shown
            sourceComponent: AppearancePreview {
                settings: root.settings
                cornerRadius: Math.max(0, ViewEnv.tokens.rad - 1)
            }
        }
    }
}
