import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The profile step of a new account: display name and the optional tag.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    readonly property bool nameMissing: root.card.profileAttempted && root.card.name.trim() === ""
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
    GlassField {
        id: name
        objectName: "nameField"
        icon: "\ue19f"
        width: root.width
        hint: ViewEnv.tr("Отображаемое имя — обязательно", ViewEnv.localeRev)
        text: root.card.name
        borderColor: root.nameMissing ? "#80FF6B6B" : "#1FFFFFFF"
        onEdited: (text) => { root.card.name = text; root.card.edited() }
        onSubmitted: tag.focusInput()
    }
    GlassField {
        id: tag
        objectName: "tagField"
        icon: "\ue04e"
        width: root.width
        hint: ViewEnv.tr("Тег для поиска — необязательно", ViewEnv.localeRev)
        text: root.card.tag
        onEdited: (text) => { root.card.tag = text; root.card.edited() }
        onSubmitted: root.card.next()
    }
    Text {
        width: root.width
        text: ViewEnv.tr("Тег: 3–32 символа, латиница, цифры и _", ViewEnv.localeRev)
        color: root.card.profileAttempted ? "#FF6B6B" : "#80F4F1FF"
        font: Style.ts(12.5, 400)
        wrapMode: Text.WordWrap
    }
    StepError { width: root.width; message: root.card.error }
    SubmitButton {
        width: root.width
        label: root.card.buttonLabel
        busy: root.card.busy
        onTapped: root.card.next()
    }
    StepLink {
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Назад", ViewEnv.localeRev)
        onTapped: root.card.back()
    }
    Connections {
        target: root.card
        function onFocusRequested(input) { if (input === "name") name.focusInput(); else if (input === "tag") tag.focusInput() }
    }
}
