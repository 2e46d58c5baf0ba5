import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// Theme, glass level, chat background, accent, text size, reduced motion and video autoplay.
Column {
    id: root
    readonly property var settings: AppEnv.appState.settings
    readonly property var swatches: ["#7C5CFF", "#5C8CFF", "#0A84FF", "#00B8C4", "#1D9E75", "#34C759", "#FFC53D",
                                     "#FF9F40", "#FF6B4A", "#D4537E", "#E0567E", "#B05CFF"]
    width: parent ? parent.width : 0

    SettingsSectionTitle { title: ViewEnv.tr("Оформление", ViewEnv.localeRev) }
    SettingsCaption { text: "Тема" }
    Row {
        width: parent.width
        spacing: 8
        Repeater {
            model: [{key: "light", label: "Светлая"}, {key: "dark", label: "Тёмная"}, {key: "system", label: "Системная"}]
            ChoiceTile {
                required property var modelData
                objectName: "theme_" + modelData.key
                width: (root.width - 16) / 3
                label: ViewEnv.tr(modelData.label, ViewEnv.localeRev)
                selected: root.settings.themeMode === modelData.key
                onTapped: root.settings.applyThemeMode(modelData.key)
            }
        }
    }
    SettingsCaption { text: "Плотность интерфейса" }
    Row {
        width: parent.width
        spacing: 8
        Repeater {
            model: ["Default", "OverGlass", "MaxGlass"]
            ChoiceTile {
                required property string modelData
                required property int index
                objectName: "variant_" + index
                width: (root.width - 16) / 3
                label: modelData
                selected: root.settings.variant === index
                onTapped: root.settings.variant = index
            }
        }
    }
    SettingsCaption { text: "Фон чата" }
    Flow {
        width: parent.width
        spacing: 16
        SettingsLinkRow {
            objectName: "pickBackground"
            compact: true
            label: ViewEnv.tr("Свой фон", ViewEnv.localeRev)
            onTapped: backgroundDialog.open()
        }
        Text {
            textFormat: Text.PlainText
            objectName: "clearBackground"
            visible: root.settings.wallImage !== ""
            text: ViewEnv.tr("Убрать фото", ViewEnv.localeRev)
            font.pixelSize: 14
            color: ViewEnv.tokens.dim
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.settings.clearChatBackground()
            }
        }
    }
    SettingsCaption { text: "Акцент" }
    Flow {
        width: parent.width
        spacing: 10
        Repeater {
            model: root.swatches
            Rectangle {
                required property string modelData
                required property int index
                objectName: "swatch_" + index
                readonly property bool selected: SettingsFormat.sameColor(root.settings.accent, modelData)
                width: 30
                height: 30
                radius: 15
                color: modelData
                border.width: 2
                border.color: selected ? "white" : "transparent"
                ControlArea {
                    accessibleName: ViewEnv.tr("Акцент", ViewEnv.localeRev) + " " + (parent.index + 1)
                    accessibleRole: Accessible.RadioButton
                    checked: parent.selected
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.settings.accent = parent.modelData
                }
            }
        }
    }
    SettingsCaption { text: "Размер текста" }
    TextScaleSlider {
        objectName: "fontSlider"
        width: parent.width
        value: root.settings.fontScale
        quantised: false
        onMoved: v => root.settings.fontScale = v
    }
    SettingsToggleRow {
        objectName: "reduceMotion"
        label: ViewEnv.tr("Уменьшить движение", ViewEnv.localeRev)
        value: root.settings.reduceMotion
        onChanged: on => root.settings.reduceMotion = on
    }
    SettingsToggleRow {
        label: ViewEnv.tr("Автовоспроизведение видео", ViewEnv.localeRev)
        value: root.settings.videoAutoplay
        onChanged: on => root.settings.videoAutoplay = on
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
