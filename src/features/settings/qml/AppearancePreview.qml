import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Settings

// The appearance page's right side: a mock-up of the chat list and a conversation over the wallpaper, drawn
// with the current tokens and the glass level's spacing and radii, so it follows every choice at once.
Item {
    id: root
    property var settings: null
    // The page panel's corner this side meets at the bottom right.
    property real cornerRadius: 0
    readonly property var geometry: AppearanceLook.preview(settings ? settings.variant : 0)
    readonly property var contact: AppearanceLook.previewContact
    clip: true

    // Only the bottom right corner is rounded: the rest lies past the clip.
    Wallpaper {
        x: -root.cornerRadius
        y: -root.cornerRadius
        width: parent.width + root.cornerRadius
        height: parent.height + root.cornerRadius
        radius: root.cornerRadius
    }
    Item {
        id: area
        anchors.fill: parent
        anchors.margins: 20
        Text {
            id: caption
            text: ViewEnv.tr("ПРЕДПРОСМОТР", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts(11, 700, 0.4)
            color: ViewEnv.tokens.dim
        }
        GlassPanel {
            id: mock
            objectName: "previewMock"
            readonly property real room: area.height - caption.height
            // Whole pixels, so its bubbles' edges fall on the same rows under both renderers.
            x: Math.round((area.width - width) / 2)
            y: Math.round(caption.height + Math.max(0, (room - height) / 2))
            width: Math.min(640, area.width)
            height: 420 + 2 * root.geometry.spacing
            padding: root.geometry.spacing
            fill: ViewEnv.tokens.panel
            borderColor: ViewEnv.tokens.border
            radius: root.geometry.outerRadius
            shadow: true
            Row {
                width: mock.width - 2 * root.geometry.spacing
                height: 420
                spacing: root.geometry.spacing
                GlassPanel {
                    objectName: "previewSidebar"
                    width: 150
                    height: parent.height
                    padding: 10
                    fill: ViewEnv.tokens.panel
                    borderColor: ViewEnv.tokens.border
                    radius: root.geometry.innerRadius
                    Column {
                        width: 130
                        spacing: 4
                        Text {
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            text: ViewEnv.tr("Чаты", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(13, 700)
                            color: ViewEnv.tokens.text
                        }
                        Repeater {
                            model: AppearanceLook.previewChats
                            Rectangle {
                                id: miniRow
                                required property var modelData
                                required property int index
                                width: 130
                                height: 34
                                radius: 8
                                color: index === 0 ? ViewEnv.tokens.accentSoft : "transparent"
                                GradAvatar {
                                    id: rowAvatar
                                    x: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    diameter: 24
                                    gradient: miniRow.modelData.avatar
                                }
                                Text {
                                    x: rowAvatar.x + rowAvatar.width + 8
                                    width: parent.width - x - 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: ViewEnv.tr(miniRow.modelData.name, ViewEnv.localeRev)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Style.ts(12, 600)
                                    color: ViewEnv.tokens.text
                                }
                            }
                        }
                    }
                }
                GlassPanel {
                    id: miniChat
                    objectName: "previewChat"
                    width: parent.width - 150 - parent.spacing
                    height: parent.height
                    fill: ViewEnv.tokens.panelChat
                    borderColor: ViewEnv.tokens.border
                    radius: root.geometry.innerRadius
                    Item {
                        id: header
                        x: 1
                        y: 1
                        width: parent.width - 2
                        height: 46
                        clip: true
                        // Rounded at the top only: its lower corners lie past the clip.
                        Rectangle {
                            width: parent.width
                            height: parent.height + radius
                            radius: Math.max(0, root.geometry.innerRadius - 1)
                            color: ViewEnv.tokens.headerBg
                        }
                        GradAvatar {
                            id: headerAvatar
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            diameter: 28
                            gradient: root.contact.avatar
                            initials: root.contact.monogram
                        }
                        Column {
                            x: headerAvatar.x + headerAvatar.width + 8
                            width: parent.width - x - 10
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                text: ViewEnv.tr(root.contact.name, ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Style.ts(12, 600)
                                color: ViewEnv.tokens.text
                            }
                            Text {
                                text: ViewEnv.tr("в сети", ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                font: Style.ts(10)
                                color: ViewEnv.tokens.online
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: ViewEnv.tokens.border
                        }
                    }
                    Column {
                        objectName: "previewMessages"
                        x: 12
                        width: parent.width - 24
                        y: input.y - height - 12
                        spacing: 6
                        Repeater {
                            model: AppearanceLook.previewMessages
                            AppearanceBubble {
                                required property var modelData
                                required property int index
                                objectName: "previewBubble_" + index
                                text: ViewEnv.tr(modelData.text, ViewEnv.localeRev)
                                outgoing: modelData.outgoing
                                maxWidth: Math.min(220, parent.width)
                            }
                        }
                    }
                    Rectangle {
                        id: input
                        x: 10
                        y: parent.height - height - 10
                        width: parent.width - 20
                        height: 30
                        radius: 15
                        color: ViewEnv.tokens.inputBg
                        border.width: 1
                        border.color: ViewEnv.tokens.borderHi
                        Text {
                            x: 14
                            width: parent.width - 28
                            anchors.verticalCenter: parent.verticalCenter
                            text: ViewEnv.tr("Сообщение", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Style.ts(11.5 * ViewEnv.tokens.fontScale)
                            color: ViewEnv.tokens.faint
                        }
                    }
                }
            }
        }
    }
}
