import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// "Изменить пароль": the current password and the new one twice; the error line; one request at a time.
Column {
    id: root
    width: parent ? parent.width : 0
    spacing: 6
    PasswordForm {
        id: form
        app: AppEnv.appState
    }
    AccountField {
        objectName: "passwordCurrent"
        label: ViewEnv.tr("Текущий пароль", ViewEnv.localeRev)
        secret: true
        onEdited: value => form.current = value
    }
    AccountField {
        objectName: "passwordNew"
        label: ViewEnv.tr("Новый пароль", ViewEnv.localeRev)
        secret: true
        onEdited: value => form.next = value
    }
    AccountField {
        objectName: "passwordRepeat"
        label: ViewEnv.tr("Повторите пароль", ViewEnv.localeRev)
        secret: true
        onEdited: value => form.repeat = value
    }
    Text {
        objectName: "passwordError"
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
        objectName: "passwordSave"
        width: parent.width
        height: 46
        radius: 12
        color: ViewEnv.tokens.accent
        opacity: form.busy ? 0.6 : 1
        Text {
            anchors.centerIn: parent
            text: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.ts(14, 600)
            color: "white"
        }
        ControlArea {
            anchors.fill: parent
            enabled: !form.busy
            onClicked: form.save()
        }
    }
}
