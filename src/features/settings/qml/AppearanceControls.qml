import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The appearance page's left column: theme, glass level, chat background, accent and text size, each
// showing a settings value and calling one settings operation.
Flickable {
    id: root
    property var settings: null
    // Whole pixels: a card at a fractional x drew its right border a pixel apart under the two renderers.
    readonly property real thirds: Math.floor((column.width - 20) / 3)

    objectName: "appearanceControls"
    contentHeight: column.height + 24
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 22
        width: root.width - 44

        AppearanceCaption {
            text: ViewEnv.tr("ТЕМА", ViewEnv.localeRev)
            topGap: 18
        }
        Row {
            spacing: 10
            Repeater {
                model: AppearanceLook.themeCards
                AppearanceCard {
                    id: themeCard
                    required property var modelData
                    objectName: "appearanceTheme_" + modelData.mode
                    width: root.thirds
                    label: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                    selected: root.settings !== null && root.settings.themeMode === modelData.mode
                    onTapped: root.settings.applyThemeMode(modelData.mode)
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        path: themeCard.modelData.icon
                        color: themeCard.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                    }
                }
            }
        }
        AppearanceCaption { text: ViewEnv.tr("Плотность интерфейса", ViewEnv.localeRev).toUpperCase() }
        Row {
            spacing: 10
            Repeater {
                model: AppearanceLook.glassStyles
                AppearanceCard {
                    id: glassCard
                    required property var modelData
                    objectName: "appearanceGlass_" + modelData.variant
                    width: root.thirds
                    label: modelData.name
                    labelSize: 11.5
                    pictureHeight: 46
                    plainFill: "transparent"
                    selected: root.settings !== null && root.settings.variant === modelData.variant
                    onTapped: root.settings.variant = modelData.variant
                    GradientFill {
                        anchors.fill: parent
                        radius: 9
                        css: AppearanceLook.sampleGradient(ViewEnv.tokens.accent)
                        Rectangle {
                            anchors.fill: parent
                            radius: 9
                            color: AppearanceLook.plateColor(ViewEnv.themeDarkness)
                            opacity: glassCard.modelData.plateOpacity
                        }
                    }
                }
            }
        }
        AppearanceCaption { text: ViewEnv.tr("Фон чата", ViewEnv.localeRev).toUpperCase() }
        Flow {
            width: parent.width
            spacing: 10
            AppearanceTextButton {
                objectName: "appearancePickBackground"
                label: ViewEnv.tr("Свой фон", ViewEnv.localeRev)
                onTapped: backgroundDialog.open()
            }
            AppearanceTextButton {
                objectName: "appearanceClearBackground"
                visible: root.settings !== null && root.settings.wallImage !== ""
                label: ViewEnv.tr("Убрать фото", ViewEnv.localeRev)
                onTapped: root.settings.clearChatBackground()
            }
        }
        AppearanceCaption { text: ViewEnv.tr("АКЦЕНТ", ViewEnv.localeRev) }
        Rectangle {
            width: parent.width
            height: 58
            radius: 14
            color: ViewEnv.tokens.cardBg
            border.width: 1
            border.color: ViewEnv.tokens.border
            Row {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: (parent.width - 20 - 6 * 38) / 5
                Repeater {
                    model: AppearanceLook.accentSwatches
                    AppearanceSwatch {
                        required property color modelData
                        required property int index
                        objectName: "appearanceSwatch_" + index
                        accessibleName: ViewEnv.tr("Акцент", ViewEnv.localeRev) + " " + (index + 1)
                        swatch: modelData
                        selected: root.settings !== null && SettingsFormat.sameColor(modelData, root.settings.accent)
                        onTapped: root.settings.accent = modelData
                    }
                }
                AppearanceSwatch {
                    objectName: "appearanceSwatchMore"
                    accessibleName: ViewEnv.tr("Свой", ViewEnv.localeRev)
                    plus: true
                    onTapped: root.settings.accent = AppearanceLook.moreAccent
                }
            }
        }
        AppearanceCaption { text: ViewEnv.tr("РАЗМЕР ШРИФТА", ViewEnv.localeRev) }
        Item {
            width: parent.width
            height: 30
            Text {
                id: smallA
                anchors.verticalCenter: parent.verticalCenter
                text: "A"
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            TextScaleSlider {
                objectName: "appearanceFontSlider"
                x: smallA.width + 14
                width: bigA.x - x - 14
                anchors.verticalCenter: parent.verticalCenter
                value: root.settings ? root.settings.fontScale : 1
                onMoved: v => root.settings.fontScale = v
            }
            Text {
                id: bigA
                x: parent.width - width
                anchors.verticalCenter: parent.verticalCenter
                text: "A"
                textFormat: Text.PlainText
                font: Style.ts(20, 700)
                color: ViewEnv.tokens.dim
            }
        }
    }
    SettingsPages {
        id: pages
        app: AppEnv.appState
    }
    PickerDialog {
        id: backgroundDialog
        currentFolder: PickerFolder.folder
        fileMode: PickerDialog.OpenFile
        nameFilters: ["JPG, PNG (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: { PickerFolder.remember(selectedFile); pages.pickBackground(selectedFile) }
    }
}
