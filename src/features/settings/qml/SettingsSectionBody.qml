import QtQuick
import Zelmor.Features.Settings

// The view of a section key; a key outside the sections shows the account section. A change of key
// cross-fades the old body out and the new one in, sliding up a little.
Item {
    id: root
    property string key: "account"
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        objectName: "settingsSection_" + root.key
        width: root.width
        sourceComponent: {
            switch (root.key) {
            case "notif": return notifBody
            case "calls": return callsBody
            case "privacy": return privacyBody
            case "appearance": return appearanceBody
            case "data": return dataBody
            case "language": return languageBody
            case "plura": return pluraBody
            case "help": return helpBody
            case "sessions": case "blocked": case "password": case "delete": return subBody
            default: return accountBody
            }
        }
        onLoaded: fade.restart()
    }
    ParallelAnimation {
        id: fade
        NumberAnimation { target: loader; property: "opacity"; from: 0; to: 1; duration: 300 }
        NumberAnimation {
            target: loader; property: "y"; from: 0.035 * loader.height; to: 0; duration: 300
            easing.type: Easing.OutCubic
        }
    }
    Component { id: notifBody; NotificationsSection {} }
    Component { id: callsBody; CallsSection {} }
    Component { id: privacyBody; PrivacySection {} }
    Component { id: appearanceBody; AppearanceSection {} }
    Component { id: dataBody; DataSection {} }
    Component { id: languageBody; LanguageSection {} }
    Component { id: pluraBody; PluraSection {} }
    Component { id: helpBody; HelpSection {} }
    Component { id: subBody; SettingsSubSectionSlot { key: root.key } }
    Component { id: accountBody; AccountSectionSlot {} }
}
