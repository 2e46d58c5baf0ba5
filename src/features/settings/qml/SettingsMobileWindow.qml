import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The narrow settings layout: the grouped root list, or one section's page with a back bar.
Rectangle {
    id: root
    readonly property var settings: AppEnv.appState.settings
    readonly property string section: settings.settingsSection
    readonly property bool atRoot: section === ""
    readonly property color surface: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.07) : ViewEnv.tokens.cardBg
    color: ViewEnv.tokens.panelStrong
    MouseArea { anchors.fill: parent } // taps stay in the page

    SettingsPages {
        id: pages
        app: AppEnv.appState
    }
    Flickable {
        id: scroller
        objectName: "settingsNarrowScroll"
        anchors.fill: parent
        anchors.topMargin: 64
        contentHeight: content.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            x: 14
            width: scroller.width - 28
            spacing: 14
            // Root page: the profile card and the three groups.
            MotionReveal {
                visible: root.atRoot
                width: parent.width
                implicitHeight: card.height
                index: 0
                animate: !root.settings.reduceMotion
                HoverButton {
                    id: card
                    objectName: "settingsProfileCard"
                    width: parent.width
                    height: 88
                    radius: 16
                    padding: 0
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.settings.settingsSection = "account"
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: root.surface
                        z: -1
                    }
                    Row {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        GradAvatar {
                            readonly property var own: AppEnv.appState ? AppEnv.appState.ownProfile : null
                            diameter: 64
                            gradient: own ? own.av : ""
                            initials: own ? own.initials : ""
                            photo: own ? own.avatarUrl : ""
                            photoVersion: own ? own.photoVersion : 0
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Row {
                                spacing: 5
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: pages.ownName !== "" ? pages.ownName
                                                               : ViewEnv.tr("Аккаунт", ViewEnv.localeRev)
                                    textFormat: Text.PlainText
                                    font.pixelSize: 17
                                    font.weight: Font.DemiBold
                                    color: ViewEnv.tokens.text
                                }
                                EmojiStatusBadge {
                                    objectName: "settingsCardStatus"
                                    anchors.verticalCenter: parent.verticalCenter
                                    own: true
                                    size: 20
                                    editable: true
                                    tappable: true
                                    animate: true
                                    onTapped: AppEnv.appState.stickers.openEmojiStatusPicker()
                                }
                            }
                            Text {
                                text: pages.ownHandle !== "" ? "@" + pages.ownHandle
                                                             : ViewEnv.tr("Изменить профиль", ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.5) : ViewEnv.tokens.dim
                            }
                        }
                    }
                }
            }
            Repeater {
                model: root.atRoot ? SettingsCatalog.narrowGroups() : []
                Item {
                    id: group
                    required property var modelData
                    required property int index
                    width: content.width
                    height: groupCard.height
                    MotionReveal {
                        width: parent.width
                        implicitHeight: groupCard.height
                        index: group.index + 1
                        animate: !root.settings.reduceMotion
                        Rectangle {
                            id: groupCard
                            width: parent.width
                            height: rows.height
                            radius: 16
                            color: root.surface
                            Column {
                                id: rows
                                width: parent.width
                                Repeater {
                                    model: group.modelData
                                    SettingsNarrowRow {
                                        required property string modelData
                                        required property int index
                                        width: rows.width
                                        key: modelData
                                        separated: index > 0
                                    }
                                }
                            }
                        }
                    }
                }
            }
            // Detail page: the section's body, on a card for all but the account and the paid tier.
            MotionReveal {
                visible: !root.atRoot
                width: parent.width
                implicitHeight: detail.implicitHeight + 32
                animate: !root.settings.reduceMotion
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: root.section === "account" || root.section === "plura" ? "transparent" : root.surface
                }
                SettingsSectionBody {
                    id: detail
                    x: 16
                    y: 16
                    width: parent.width - 32
                    key: root.atRoot ? "account" : root.section
                }
            }
        }
    }
    // The bar: back and the title.
    Item {
        width: parent.width
        height: 60
        GlassCircle {
            objectName: "settingsBack"
            accessibleName: root.atRoot ? ViewEnv.tr("Закрыть", ViewEnv.localeRev) : ViewEnv.tr("Назад", ViewEnv.localeRev)
            x: 12
            y: 10
            diameter: 40
            icon: "M15 18l-6-6 6-6"
            onTapped: root.atRoot ? root.settings.closeSettings() : root.settings.settingsBack()
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: Math.min(title.implicitWidth + 28, parent.width - 130)
            height: 36
            radius: 18
            color: ViewEnv.tokens.glassPlate
            Text {
                id: title
                objectName: "settingsBarTitle"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 28)
                text: root.atRoot ? ViewEnv.tr("Настройки", ViewEnv.localeRev)
                                  : SettingsCatalog.titleFor(root.section, ViewEnv.localeRev)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: ViewEnv.tokens.text
            }
        }
    }
}
