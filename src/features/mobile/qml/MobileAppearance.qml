import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings
import Zelmor.Features.Mobile

// The appearance page: a live preview, then theme, glass style, accent, wallpaper and font size. Every choice
// goes straight to the settings state, which stores it; there is nothing to apply or cancel.
Item {
    id: root
    property real topInset: 0
    signal closeRequested()

    readonly property var app: AppEnv.appState
    readonly property var settings: app ? app.settings : null
    readonly property var t: ViewEnv.tokens
    // Thirds in whole pixels: at fractions the two renderers ended the cards' borders on different columns.
    readonly property real cardWidth: Math.floor((column.width - 20) / 3)

    Wallpaper {
        anchors.fill: parent
    }
    Flickable {
        id: flick
        objectName: "appearanceScroll"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        contentHeight: column.height + 16 + 90
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            MobileAppearancePreview {
                width: parent.width
            }
            MobileAppearanceCaption { text: ViewEnv.tr("ТЕМА", ViewEnv.localeRev) }
            Row {
                spacing: 10
                Repeater {
                    model: MobilePagesLook.themeCards
                    MobileAppearanceChoice {
                        id: themeCard
                        required property var modelData
                        objectName: "appearanceTheme_" + modelData.mode
                        width: root.cardWidth
                        label: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                        selected: root.settings !== null && root.settings.themeMode === modelData.mode
                        onTapped: root.settings.applyThemeMode(modelData.mode)
                        SvgIcon {
                            path: themeCard.modelData.icon
                            size: 22
                            strokeWidth: 1.8
                            color: themeCard.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                        }
                    }
                }
            }
            MobileAppearanceCaption { text: ViewEnv.tr("СТИЛЬ СТЕКЛА", ViewEnv.localeRev) }
            Row {
                spacing: 10
                Repeater {
                    model: MobilePagesLook.glassStyles
                    MobileAppearanceChoice {
                        id: glassCard
                        required property var modelData
                        objectName: "appearanceGlass_" + modelData.variant
                        width: root.cardWidth
                        label: modelData.name
                        selected: root.settings !== null && root.settings.variant === modelData.variant
                        onTapped: root.settings.variant = modelData.variant
                        Rectangle {
                            width: 38
                            height: 38
                            radius: 9
                            color: ViewEnv.tokens.accent
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 6
                                radius: 6
                                color: ViewEnv.dark ? "#110C20" : "white"
                                opacity: glassCard.modelData.plateOpacity
                            }
                        }
                    }
                }
            }
            MobileAppearanceCaption { text: ViewEnv.tr("АКЦЕНТ", ViewEnv.localeRev) }
            MGlass {
                width: parent.width
                height: 62
                radius: 16
                fill: MobileTokens.mCardBg(ViewEnv.tokens)
                borderColor: ViewEnv.tokens.border
                Row {
                    id: swatchRow
                    anchors.centerIn: parent
                    readonly property real gap: (column.width - 24 - 6 * 38) / 5
                    spacing: gap
                    Repeater {
                        model: MobilePagesLook.accentSwatches
                        MobileAppearanceSwatch {
                            required property color modelData
                            required property int index
                            objectName: "appearanceAccent_" + index
                            accessibleName: ViewEnv.tr("Акцент", ViewEnv.localeRev) + " " + (index + 1)
                            swatch: modelData
                            marked: root.settings !== null && MobilePagesLook.accentMarked(modelData, root.settings.accent)
                            onTapped: root.settings.accent = modelData
                        }
                    }
                    MobileAppearanceSwatch {
                        objectName: "appearanceAccentMore"
                        accessibleName: ViewEnv.tr("Свой", ViewEnv.localeRev)
                        swatch: MobilePagesLook.moreAccent
                        plus: true
                        onTapped: root.settings.accent = MobilePagesLook.moreAccent
                    }
                }
            }
            MobileAppearanceCaption { text: ViewEnv.tr("ОБОИ", ViewEnv.localeRev) }
            Grid {
                columns: 3
                spacing: 10
                Repeater {
                    model: MobilePagesLook.wallpaperTiles(ViewEnv.dark)
                    MobileAppearanceTile {
                        required property var modelData
                        objectName: "appearanceWall_" + modelData.id
                        width: root.cardWidth
                        tileId: modelData.id
                        label: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                        gradient: modelData.gradient
                        selected: root.settings !== null && root.settings.wall === modelData.id
                        onTapped: if (modelData.id === "custom") backgroundDialog.open(); else root.settings.wall = modelData.id
                    }
                }
            }
            Item {
                visible: root.settings !== null && root.settings.wallImage !== ""
                width: parent.width
                height: 36
                Text {
                    objectName: "appearanceClearPhoto"
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr("Убрать фото", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.mts(14, 600)
                    color: ViewEnv.tokens.accentText
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: root.settings.clearChatBackground()
                    }
                }
            }
            MobileAppearanceCaption { text: ViewEnv.tr("РАЗМЕР ШРИФТА", ViewEnv.localeRev) }
            MGlass {
                width: parent.width
                height: 56
                radius: 16
                fill: MobileTokens.mCardBg(ViewEnv.tokens)
                borderColor: ViewEnv.tokens.border
                Text {
                    id: smallA
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "A"
                    textFormat: Text.PlainText
                    font: Style.mts(13, 600)
                    color: ViewEnv.tokens.dim
                }
                MobileAppearanceSlider {
                    objectName: "appearanceFontSlider"
                    x: smallA.x + smallA.width + 14
                    width: bigA.x - x - 14
                    anchors.verticalCenter: parent.verticalCenter
                    value: root.settings ? root.settings.fontScale : 1
                    onMoved: v => root.settings.fontScale = v
                }
                Text {
                    id: bigA
                    x: parent.width - width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "A"
                    textFormat: Text.PlainText
                    font: Style.mts(21, 600)
                    color: ViewEnv.tokens.dim
                }
            }
        }
    }
    MGlass {
        id: bar
        width: parent.width
        height: root.topInset + 8 + 38 + 8 + 1
        radius: 0
        fill: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: ViewEnv.tokens.border
        }
        MobileAppBarButton {
            objectName: "appearanceBack"
            accessibleName: ViewEnv.tr("Назад", ViewEnv.localeRev)
            x: 8
            y: root.topInset + 8
            icon: "M15 18l-6-6 6-6"
            onTapped: root.closeRequested()
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: root.topInset + 8 + (38 - height) / 2
            width: parent.width - 2 * (8 + 38 + 8)
            horizontalAlignment: Text.AlignHCenter
            text: ViewEnv.tr("Оформление", ViewEnv.localeRev)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Style.mts(17, 700)
            color: ViewEnv.tokens.text
        }
    }
    SettingsPages {
        id: pages
        app: root.app
    }
    FileDialog {
        id: backgroundDialog
        fileMode: FileDialog.OpenFile
        nameFilters: ["JPG, PNG (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: pages.pickBackground(selectedFile)
    }
}
