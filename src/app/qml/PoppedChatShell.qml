import QtQuick
import Zelmor
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin
import Zelmor.Features.Chat
import Zelmor.Features.Profile
import Zelmor.Features.Viewer

// The pop-out window: a sign-in hint until its own session is signed in, then the strip and the one chat's
// conversation over the wallpaper, with the dialogs of its own state above.
Rectangle {
    id: root
    property PoppedChat popped: null
    color: "#08080C"

    Text {
        objectName: "signInHint"
        anchors.centerIn: parent
        visible: root.popped === null || !root.popped.signedIn
        text: ViewEnv.tr("Войдите в Zelmor Chat, чтобы открыть чат", ViewEnv.localeRev)
        color: "#9A9AA8"
        font: Style.ts(14, 500)
    }
    Loader {
        anchors.fill: parent
        active: root.popped !== null && root.popped.signedIn
        sourceComponent: Wallpaper {
            id: paper
            readonly property real gap: ViewEnv.tokens.gap
            Rectangle {
                id: strip
                objectName: "dragStrip"
                width: parent.width
                height: 34
                color: "transparent"
                MouseArea {
                    anchors.fill: parent
                    onDoubleClicked: WindowControls.toggleMaximize()
                    DragHandler {
                        target: null
                        onActiveChanged: if (active) WindowControls.startDrag()
                    }
                }
                Row {
                    anchors.right: parent.right
                    WinBtn {
                        objectName: "stripMinimize"
                        width: 42
                        icon: "M1 6h10"
                        iconColor: "#8A8A96"
                        accessibleName: ViewEnv.tr("Свернуть", ViewEnv.localeRev)
                        onTapped: WindowControls.minimize()
                    }
                    WinBtn {
                        objectName: "stripClose"
                        width: 42
                        icon: "M1.5 1.5 10.5 10.5M10.5 1.5 1.5 10.5"
                        iconColor: "#8A8A96"
                        accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                        onTapped: root.popped.close()
                    }
                }
            }
            GlassPanel {
                objectName: "chatPanel"
                x: paper.gap
                y: strip.height + paper.gap
                width: paper.width - 2 * paper.gap
                height: paper.height - strip.height - 2 * paper.gap
                fill: ViewEnv.tokens.panelChat
                borderColor: ViewEnv.tokens.border
                radius: ViewEnv.tokens.rad
                clip: true
                ChatPanel {
                    anchors.fill: parent
                    playerCapsule: Component { PlayerCapsule { app: AppEnv.appState } }
                }
            }
            ProfileLayer {
                anchors.fill: parent
            }
            ChatInfoLayer {
                anchors.fill: parent
                adminPages: Component { ChatAdminPages {} }
            }
            ForwardPicker {
                anchors.fill: parent
            }
            ForwardOptions {
                anchors.fill: parent
            }
            ContextMenuOverlay {}
        }
    }
    ToastView {
        z: 10
    }

    GlyphWarmup {}
}
