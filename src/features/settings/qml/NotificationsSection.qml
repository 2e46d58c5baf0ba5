import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// Message notifications and their text preview.
Column {
    id: root
    readonly property var settings: AppEnv.appState.settings
    width: parent ? parent.width : 0
    SettingsPages {
        id: pages
        app: AppEnv.appState
    }
    SettingsSectionTitle { title: ViewEnv.tr("Уведомления", ViewEnv.localeRev) }
    SettingsToggleRow {
        objectName: "notifPrivate"
        label: ViewEnv.tr("Уведомления", ViewEnv.localeRev)
        value: pages.notifPrefs["private"] === true
        onChanged: on => root.settings.setNotifPref("private", on)
    }
    SettingsCaption { text: "Показывать содержимое сообщения в уведомлении" }
    SettingsToggleRow {
        objectName: "notifPreview"
        label: ViewEnv.tr("Превью текста", ViewEnv.localeRev)
        value: pages.notifPrefs["preview"] === true
        onChanged: on => root.settings.setNotifPref("preview", on)
    }
}
