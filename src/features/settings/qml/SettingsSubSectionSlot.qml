import QtQuick
import Zelmor.Features.Settings

// The place of a sub-section (sessions, blocked users, password, account deletion): its back header leads
// to the parent section; the account work fills in the rest.
Column {
    id: root
    property string key: ""
    width: parent ? parent.width : 0
    SettingsSubBack {
        title: SettingsCatalog.titleFor(root.key)
        backTo: SettingsCatalog.parentSection(root.key)
    }
}
