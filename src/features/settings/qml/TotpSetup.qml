import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Settings

// The two-factor set-up dialog over the window: the QR and the key of a fresh enrolment with the code that
// confirms it, or, when two-factor sign-in is on, the code that turns it off. A fresh state per opening.
Item {
    id: root
    objectName: "totpSetup"
    readonly property var app: AppEnv.appState
    TotpSetupForm {
        id: form
        app: root.app
    }
    Component.onCompleted: Qt.callLater(form.begin)

    Rectangle {
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink {
            screen: root
            onClicked: root.app.ownProfile.closeTotpSetup()
        }
    }
    Rectangle {
        objectName: "totpPanel"
        width: Math.min(420, root.width - 32)
        height: Math.round(Math.min(header.height + body.implicitHeight, root.height * 0.92))
        // Centred on whole pixels: at a fraction its cards' edges fell a row apart under the two renderers.
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        radius: 24
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.borderHi
        clip: true
        MouseArea { anchors.fill: parent }
        Item {
            id: header
            width: parent.width
            height: 64
            Rectangle {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 10
                color: ViewEnv.tokens.accentSoft
                SvgIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    path: "M12 2l8 3v6c0 5-3.5 9-8 11-4.5-2-8-6-8-11V5l8-3ZM8.5 12l2.5 2.5 4.5-5"
                    color: ViewEnv.tokens.accentText
                }
            }
            Text {
                x: 64
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 128
                text: ViewEnv.tr("Двухфакторная аутентификация", ViewEnv.localeRev)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.ts(16, 700)
                color: ViewEnv.tokens.text
            }
            HoverButton {
                objectName: "totpClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 10
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.app.ownProfile.closeTotpSetup()
                SvgIcon { width: 16; height: 16; path: "M6 6l12 12M18 6L6 18"; color: ViewEnv.tokens.dim }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
        }
        Flickable {
            y: header.height
            width: parent.width
            height: parent.height - header.height
            contentHeight: body.implicitHeight
            clip: true
            Column {
                id: body
                x: 20
                width: parent.width - 40
                spacing: 12
                topPadding: 18
                bottomPadding: 18

                // Enrolment.
                Item {
                    visible: !form.enabled && !form.hasEnrolment
                    width: parent.width
                    height: 26 + 96
                    ArcSpinner {
                        objectName: "totpSpinner"
                        anchors.centerIn: parent
                        size: 26
                        color: ViewEnv.tokens.accentText
                    }
                }
                Text {
                    visible: !form.enabled && form.hasEnrolment
                    width: parent.width
                    // Whole pixels, so the cards below stand on whole rows under both renderers.
                    height: Math.ceil(implicitHeight)
                    text: ViewEnv.tr("Отсканируйте QR-код в Google Authenticator или введите ключ вручную.", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.4
                    font.pixelSize: 13
                    color: ViewEnv.tokens.dim
                }
                Rectangle {
                    visible: !form.enabled && form.hasEnrolment
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 228
                    height: 228
                    radius: 16
                    color: "white"
                    TotpQrItem {
                        objectName: "totpQr"
                        x: 14
                        y: 14
                        width: 200
                        height: 200
                        // The modules' edges stay sharp wherever the card falls: smoothed, a card at a
                        // fractional place blurred them under OpenGL only.
                        smooth: false
                        text: form.otpauthUrl
                    }
                }
                TotpLabel { visible: !form.enabled && form.hasEnrolment; text: ViewEnv.tr("КЛЮЧ ДЛЯ РУЧНОГО ВВОДА", ViewEnv.localeRev) }
                Rectangle {
                    objectName: "totpSecret"
                    visible: !form.enabled && form.hasEnrolment
                    width: parent.width
                    height: Math.ceil(Math.max(48, secretText.implicitHeight + 24))
                    radius: 12
                    color: ViewEnv.tokens.inputBg
                    border.color: ViewEnv.tokens.borderHi
                    // The whole key, as typed by hand: it breaks onto a second line rather than lose its end.
                    Text {
                        id: secretText
                        objectName: "totpSecretText"
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - copyRow.width - 36
                        text: form.secret
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        font: Style.ts(15, 600, 1.5)
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        id: copyRow
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        text: ViewEnv.tr("Скопировать", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: ViewEnv.tokens.accentText
                    }
                    ControlArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: form.copySecret()
                    }
                }

                // Enabled.
                Rectangle {
                    visible: form.enabled
                    width: parent.width
                    height: Math.ceil(enabledText.implicitHeight + 28)
                    radius: 14
                    color: ViewEnv.tokens.accentSoft
                    border.color: ViewEnv.tokens.accent
                    SvgIcon {
                        x: 14
                        y: 14
                        width: 18
                        height: 18
                        path: "M5 12l5 5L20 7"
                        color: ViewEnv.tokens.online
                    }
                    Text {
                        id: enabledText
                        x: 42
                        y: 14
                        width: parent.width - 56
                        text: ViewEnv.tr("Двухфакторная аутентификация включена. Ваш аккаунт защищён кодами из приложения-аутентификатора.", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: 1.4
                        font.pixelSize: 13
                        color: ViewEnv.tokens.text
                    }
                }
                Text {
                    visible: form.enabled && form.disabling
                    width: parent.width
                    height: Math.ceil(implicitHeight)
                    text: ViewEnv.tr("Введите текущий код из приложения, чтобы отключить защиту.", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: ViewEnv.tokens.dim
                }

                // The code.
                TotpLabel {
                    visible: (!form.enabled && form.hasEnrolment) || (form.enabled && form.disabling)
                    text: ViewEnv.tr("КОД ИЗ ПРИЛОЖЕНИЯ", ViewEnv.localeRev)
                }
                Rectangle {
                    visible: (!form.enabled && form.hasEnrolment) || (form.enabled && form.disabling)
                    width: parent.width
                    height: 52
                    radius: 12
                    color: ViewEnv.tokens.inputBg
                    border.width: codeInput.activeFocus ? 1.5 : 1
                    border.color: codeInput.activeFocus ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
                    TextInput {
                        id: codeInput
                        objectName: "totpCode"
                        anchors.fill: parent
                        anchors.margins: 12
                        verticalAlignment: TextInput.AlignVCenter
                        horizontalAlignment: TextInput.AlignHCenter
                        maximumLength: 6
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                        font: Style.ts(18, 700, 6)
                        color: ViewEnv.tokens.text
                        cursorDelegate: Rectangle { width: 2; color: ViewEnv.tokens.accent }
                        text: form.code
                        onTextEdited: form.code = text
                        onAccepted: form.enabled ? form.disable() : form.confirm()
                        // Takes the keyboard whenever it shows: with the key, and for the code that turns it off.
                        onVisibleChanged: if (visible) forceActiveFocus()
                    }
                }
                Row {
                    visible: form.error !== ""
                    spacing: 6
                    SvgIcon {
                        width: 14
                        height: 14
                        path: "M12 3l10 18H2L12 3ZM12 10v5M12 18v.5"
                        color: "#FF6B6B"
                    }
                    Text {
                        objectName: "totpError"
                        text: form.error
                        textFormat: Text.PlainText
                        font: Style.ts(12, 500)
                        color: "#FF6B6B"
                    }
                }

                // Buttons.
                TotpButton {
                    objectName: "totpConfirm"
                    visible: !form.enabled && form.hasEnrolment
                    label: ViewEnv.tr("Подтвердить", ViewEnv.localeRev)
                    busy: form.busy
                    onTapped: form.confirm()
                }
                TotpButton {
                    objectName: "totpDisable"
                    visible: form.enabled
                    danger: true
                    label: ViewEnv.tr("Отключить 2FA", ViewEnv.localeRev)
                    busy: form.busy
                    onTapped: form.disabling ? form.disable() : form.startDisabling()
                }
                TotpButton {
                    objectName: "totpGhost"
                    visible: form.hasEnrolment || form.enabled
                    ghost: true
                    label: form.enabled && !form.disabling ? ViewEnv.tr("Закрыть", ViewEnv.localeRev) : ViewEnv.tr("Отмена", ViewEnv.localeRev)
                    onTapped: {
                        if (form.enabled && form.disabling)
                            form.cancelDisabling()
                        else
                            root.app.ownProfile.closeTotpSetup()
                    }
                }
            }
        }
    }
}
