import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The interface language, and the custom catalogue's export and import.
Column {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var prefs: app.preferences
    width: parent ? parent.width : 0
    SettingsPages {
        id: pages
        app: root.app
    }

    SettingsSectionTitle { title: ViewEnv.tr("Язык", ViewEnv.localeRev) }
    Repeater {
        model: pages.locales
        SettingsValueRow {
            required property string modelData
            objectName: "locale_" + modelData
            label: root.prefs.localeLabel(modelData)
            value: modelData === root.prefs.locale ? "✓" : ""
            onTapped: root.prefs.setLocale(modelData)
        }
    }
    SettingsCaption { text: "Пользовательский язык" }
    SettingsLinkRow {
        objectName: "exportLanguage"
        label: ViewEnv.tr("Скачать перевод", ViewEnv.localeRev)
        onTapped: saveDialog.open()
    }
    SettingsLinkRow {
        objectName: "importLanguage"
        label: ViewEnv.tr("Загрузить свой язык", ViewEnv.localeRev)
        onTapped: openDialog.open()
    }
    Item { width: 1; height: 10 }
    Text {
        width: parent.width
        text: ViewEnv.tr("Скачайте файл, отредактируйте значения и загрузите как свой язык.", ViewEnv.localeRev)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: ViewEnv.tokens.faint
    }
    PickerDialog {
        id: saveDialog
        title: ViewEnv.tr("Скачать перевод", ViewEnv.localeRev)
        fileMode: PickerDialog.SaveFile
        nameFilters: ["JSON (*.json)"]
        onAccepted: root.app.settings.exportLanguage(selectedFile)
        onRejected: root.app.showToast(ViewEnv.tr("Отменено", ViewEnv.localeRev))
    }
    PickerDialog {
        id: openDialog
        fileMode: PickerDialog.OpenFile
        nameFilters: ["JSON (*.json)"]
        onAccepted: root.app.settings.importLanguage(selectedFile)
    }
}
