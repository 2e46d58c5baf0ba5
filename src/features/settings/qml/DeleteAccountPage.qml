import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// "Удалить аккаунт": the password typed again confirms the deletion.
Column {
    id: root
    width: parent ? parent.width : 0
    spacing: 8
    DeleteAccountForm {
        id: form
        app: AppEnv.appState
    }
    Text {
        width: parent.width
        text: ViewEnv.tr("Аккаунт, профиль и сессии будут удалены безвозвратно. Подтвердите паролем.", ViewEnv.localeRev)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: ViewEnv.tokens.dim
    }
    AccountField {
        objectName: "deletePassword"
        label: ViewEnv.tr("Пароль", ViewEnv.localeRev)
        secret: true
        onEdited: value => form.password = value
    }
    Text {
        objectName: "deleteError"
        visible: form.error !== ""
        width: parent.width
        text: form.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: "#E8657A"
    }
    Item { width: 1; height: 8 }
    Rectangle {
        objectName: "deleteConfirm"
        width: parent.width
        height: 46
        radius: 12
        color: "#1AFF5C5C"
        border.color: "#33FF6B7E"
        opacity: form.busy ? 0.6 : 1
        Text {
            anchors.centerIn: parent
            text: ViewEnv.tr("Удалить аккаунт навсегда", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts(14, 600)
            color: "#E8657A"
        }
        ControlArea {
            anchors.fill: parent
            enabled: !form.busy
            onClicked: form.remove()
        }
    }
}
