import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Legal
import Zelmor.Features.Settings

// The version with the manual update check, the support mail and the two legal documents.
Column {
    id: root
    readonly property var app: AppEnv.appState
    property int legalDoc: -1
    width: parent ? parent.width : 0

    SettingsSectionTitle { title: ViewEnv.tr("Помощь", ViewEnv.localeRev) }
    SettingsValueRow {
        objectName: "helpVersion"
        label: ViewEnv.tr("Версия", ViewEnv.localeRev)
        value: "Zelmor Chat " + root.app.settings.appVersion
        onTapped: root.app.settings.checkForUpdates()
    }
    SettingsLinkRow {
        label: ViewEnv.tr("Сообщить о проблеме", ViewEnv.localeRev)
        onTapped: if (!Qt.openUrlExternally("mailto:support@zelmor.chat?subject=Zelmor Chat"))
                      root.app.showToast(ViewEnv.tr("Не удалось открыть", ViewEnv.localeRev))
    }
    SettingsLinkRow {
        objectName: "helpPrivacy"
        label: ViewEnv.tr("Политика конфиденциальности", ViewEnv.localeRev)
        onTapped: root.legalDoc = LegalDoc.Privacy
    }
    SettingsLinkRow {
        label: ViewEnv.tr("Условия использования", ViewEnv.localeRev)
        onTapped: root.legalDoc = LegalDoc.Terms
    }
    // The legal page over the whole window; settings stay open underneath.
    Loader {
        objectName: "helpLegal"
        parent: root.Window.contentItem
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 2000
        active: root.legalDoc >= 0
        sourceComponent: LegalScreen {
            doc: root.legalDoc
            onCloseRequested: root.legalDoc = -1
        }
    }
}
