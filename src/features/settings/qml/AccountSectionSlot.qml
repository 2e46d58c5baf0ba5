import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Settings

// The place of the account section; the account work fills it.
Column {
    width: parent ? parent.width : 0
    SettingsSectionTitle {
        objectName: "accountSectionTitle"
        title: ViewEnv.tr("Аккаунт", ViewEnv.localeRev)
    }
}
