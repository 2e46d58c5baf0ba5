import QtQuick
import Zelmor.Features.Common
import Zelmor.Features.Settings

// A sub-section (sessions, blocked users, password, account deletion): its back header leads to the parent
// section, then the page of its key.
Column {
    id: root
    property string key: ""
    width: parent ? parent.width : 0
    spacing: 8
    SettingsSubBack {
        title: SettingsCatalog.titleFor(root.key)
        backTo: SettingsCatalog.parentSection(root.key)
    }
    Loader {
        objectName: "subPage_" + root.key
        width: root.width
        sourceComponent: {
            switch (root.key) {
            case "sessions": return sessions
            case "password": return password
            case "delete": return remove
            case "blocked": return blocked
            default: return null
            }
        }
    }
    Component { id: sessions; SessionsPage {} }
    Component { id: password; PasswordPage {} }
    Component { id: remove; DeleteAccountPage {} }
    Component {
        id: blocked
        Item {
            implicitHeight: blockedPage.implicitHeight
            SettingsPages {
                id: blockedData
                app: AppEnv.appState
            }
            BlockedPage {
                id: blockedPage
                width: parent.width
                pages: blockedData
            }
        }
    }
}
