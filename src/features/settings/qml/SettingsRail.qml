import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The desktop rail: the own header, the search box, and the section list or the search hits.
Item {
    id: root
    property string activeKey: "account"
    property string query: ""
    readonly property var app: AppEnv.appState
    // The own user as the profile holds it: a save shows here at once.
    readonly property var own: app ? app.ownProfile : null
    SettingsPages {
        id: pages
        app: root.app
    }

    Row {
        id: header
        x: 16
        y: 18
        spacing: 10
        GradAvatar {
            objectName: "settingsOwnAvatar"
            diameter: 40
            gradient: root.own ? root.own.av : ""
            initials: root.own ? root.own.initials : ""
            photo: root.own ? root.own.avatarUrl : ""
            photoVersion: root.own ? root.own.photoVersion : 0
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Row {
                spacing: 5
                Text {
                    objectName: "settingsOwnName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, root.width - 90 - (ownStatus.width > 0 ? ownStatus.width + 5 : 0))
                    text: pages.ownName !== "" ? pages.ownName : ViewEnv.tr("Аккаунт", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: ViewEnv.tokens.text
                }
                EmojiStatusBadge {
                    id: ownStatus
                    objectName: "settingsOwnStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    app: root.app
                    own: true
                    size: 18
                    editable: true
                    tappable: true
                    animate: true
                    onTapped: root.app.stickers.openEmojiStatusPicker()
                }
            }
            Text {
                objectName: "settingsOwnHandle"
                visible: pages.ownHandle !== ""
                text: "@" + pages.ownHandle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ViewEnv.tokens.dim
            }
        }
    }
    Rectangle {
        id: searchBox
        x: 12
        y: header.y + 56
        width: root.width - 24
        height: 36
        radius: 12
        color: ViewEnv.tokens.search
        SvgIcon {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16ZM21 21l-4.3-4.3"
            color: ViewEnv.tokens.dim
        }
        TextInput {
            id: field
            objectName: "settingsSearch"
            x: 34
            width: parent.width - 64
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: ViewEnv.tokens.text
            clip: true
            onTextEdited: root.query = text
        }
        Text {
            textFormat: Text.PlainText
            x: 34
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text === ""
            text: ViewEnv.tr("Поиск", ViewEnv.localeRev)
            font.pixelSize: 14
            color: ViewEnv.tokens.faint
        }
        HoverButton {
            objectName: "settingsSearchClear"
            visible: SettingsCatalog.searching(root.query)
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.clearSearch()
            SvgIcon {
                width: 12
                height: 12
                path: "M6 6l12 12M18 6L6 18"
                color: ViewEnv.tokens.dim
            }
        }
    }
    Flickable {
        id: list
        y: searchBox.y + searchBox.height + 10
        width: root.width
        height: root.height - y
        contentHeight: nav.visible ? nav.height : results.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Item {
            id: nav
            objectName: "settingsNav"
            visible: !SettingsCatalog.searching(root.query)
            width: list.width
            height: keys.length * 44
            readonly property var keys: SettingsCatalog.railKeys()
            Rectangle {
                objectName: "settingsActiveMarker"
                x: 0
                width: 2
                height: 18
                radius: 1
                y: SettingsCatalog.activeIndex(root.activeKey) * 44 + 13
                color: ViewEnv.tokens.accent
                Behavior on y { NumberAnimation { duration: 360; easing.type: Easing.OutBack } }
            }
            Repeater {
                model: nav.keys
                SettingsNavRow {
                    required property string modelData
                    required property int index
                    y: index * 44
                    width: nav.width
                    key: modelData
                    position: index
                    active: modelData === root.activeKey
                }
            }
        }
        Column {
            id: results
            objectName: "settingsResults"
            visible: !nav.visible
            width: list.width
            readonly property var hits: visible ? SettingsCatalog.searchHits(root.query, ViewEnv.localeRev) : []
            Text {
                textFormat: Text.PlainText
                visible: results.hits.length === 0
                x: 16
                height: 44
                verticalAlignment: Text.AlignVCenter
                text: ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
                font.pixelSize: 14
                color: ViewEnv.tokens.dim
            }
            Repeater {
                model: results.hits
                HoverButton {
                    id: hit
                    required property var modelData
                    required property int index
                    objectName: "settingsHit_" + index
                    width: results.width
                    height: 44
                    padding: 0
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: {
                        SettingsCatalog.openSection(AppEnv.appState, hit.modelData.key)
                        root.clearSearch()
                    }
                    Column {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32
                        Text {
                            width: parent.width
                            text: hit.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: ViewEnv.tokens.text
                        }
                        Text {
                            visible: hit.modelData.parent !== ""
                            text: hit.modelData.parent
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: ViewEnv.tokens.dim
                        }
                    }
                }
            }
        }
    }
    function clearSearch() {
        field.clear()
        root.query = ""
    }
}
