import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// Who may see or reach the user, and the links to the security sub-sections.
Column {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var settings: app.settings
    readonly property var options: [{key: "all", label: "Все"}, {key: "nobody", label: "Никто"}]
    width: parent ? parent.width : 0

    SettingsSectionTitle { title: ViewEnv.tr("Приватность", ViewEnv.localeRev) }
    SettingsCaption { text: "Кто видит мои данные" }
    Repeater {
        model: [{key: "online", label: "Онлайн-статус"}, {key: "lastSeen", label: "Был(а) в сети"},
                {key: "photo", label: "Фото профиля"}, {key: "bio", label: "О себе"},
                {key: "search", label: "Кто может найти меня"}]
        PrivacyRow {
            required property var modelData
            prefKey: modelData.key
            label: modelData.label
            options: root.options
        }
    }
    SettingsCaption { text: "Общение" }
    Repeater {
        model: [{key: "calls", label: "Кто может звонить"}, {key: "groupCalls", label: "Звонки в группах"},
                {key: "groups", label: "Приглашения в группы"}]
        PrivacyRow {
            required property var modelData
            prefKey: modelData.key
            label: modelData.label
            options: root.options
        }
    }
    SettingsCaption { text: "Безопасность" }
    SettingsValueRow {
        objectName: "privacyTotp"
        label: ViewEnv.tr("Облачный пароль (2FA)", ViewEnv.localeRev)
        value: root.app.ownProfile.totpEnabled ? ViewEnv.tr("Вкл", ViewEnv.localeRev) : ViewEnv.tr("Выкл", ViewEnv.localeRev)
        onTapped: root.app.ownProfile.openTotpSetup()
    }
    SettingsValueRow {
        objectName: "privacyPassword"
        label: ViewEnv.tr("Изменить пароль", ViewEnv.localeRev)
        onTapped: root.settings.settingsSection = "password"
    }
    SettingsValueRow {
        objectName: "privacySessions"
        label: ViewEnv.tr("Активные сессии", ViewEnv.localeRev)
        onTapped: root.settings.settingsSection = "sessions"
    }
    SettingsValueRow {
        objectName: "privacyBlocked"
        label: ViewEnv.tr("Заблокированные пользователи", ViewEnv.localeRev)
        value: String(root.app.blocks.blockedIds.length)
        onTapped: root.settings.settingsSection = "blocked"
    }
}
