import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The profile step of a new account: the photo, the display name and the optional tag.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    spacing: 14

    LottieAnimation {
        objectName: "registerAnimation"
        width: 180
        height: 180
        anchors.horizontalCenter: parent.horizontalCenter
        source: "lottie/register.json"
    }
    StepHeader {
        width: root.width
        title: ViewEnv.tr("Регистрация", ViewEnv.localeRev)
        subtitle: ViewEnv.tr("Расскажите о себе — укажите имя и, при желании, тег для быстрого поиска.", ViewEnv.localeRev)
    }
    // The photo beside the name and tag.
    Row {
        width: root.width
        spacing: 14
        AvatarPicker {
            id: picker
            objectName: "profileAvatar"
            name: root.card.name
            hasPhoto: root.card.hasAvatar
            photo: root.card.avatarPhoto
            onPick: root.card.pickAvatar()
            onClear: root.card.clearAvatar()
        }
        Column {
            id: fields
            width: parent.width - picker.width - parent.spacing
            spacing: 6
            GlassField {
                id: name
                objectName: "nameField"
                maxLength: TextLimits.name
                icon: "\ue19f"
                width: fields.width
                hint: ViewEnv.tr("Анна", ViewEnv.localeRev)
                label: ViewEnv.tr("Имя", ViewEnv.localeRev)
                text: root.card.name
                borderColor: root.card.nameError ? "#80FF6B6B" : "#1FFFFFFF"
                onEdited: (text) => { root.card.name = text; root.card.edited() }
                onSubmitted: tag.focusInput()
            }
            Text {
                objectName: "nameHint"
                width: fields.width
                text: ViewEnv.tr("Отображаемое имя — обязательно", ViewEnv.localeRev)
                color: root.card.nameError ? "#FF6B6B" : "#8CF4F1FF"
                font: Style.ts(11, 400)
            }
            GlassField {
                id: tag
                objectName: "tagField"
                maxLength: TextLimits.username
                icon: "\ue04e"
                width: fields.width
                hint: "anna_petrova"
                label: ViewEnv.tr("Тег", ViewEnv.localeRev)
                text: root.card.tag
                borderColor: root.card.tagError ? "#80FF6B6B" : "#1FFFFFFF"
                onEdited: (text) => { root.card.tag = text; root.card.edited() }
                onSubmitted: root.card.next()
            }
            Text {
                objectName: "tagHint"
                width: fields.width
                text: root.card.tagError ? ViewEnv.tr("Тег: 3–32 символа, латиница, цифры и _", ViewEnv.localeRev)
                                         : ViewEnv.tr("Тег для поиска — необязательно", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: root.card.tagError ? "#FF6B6B" : "#66F4F1FF"
                font: Style.ts(11, 400)
                wrapMode: Text.WordWrap
            }
        }
    }
    StepError { width: root.width; message: root.card.error }
    StepButtons {
        width: root.width
        card: root.card
        mainName: "profileNext"
    }
    Connections {
        target: root.card
        function onFocusRequested(input) { if (input === "name") name.focusInput(); else if (input === "tag") tag.focusInput() }
    }
}
