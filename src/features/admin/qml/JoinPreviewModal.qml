import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// What an invite leads to before joining: the chat's picture, name, size and description, and one button
// to join (one join per press) or to open it when the user is in already.
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    property alias form: preview
    readonly property bool loaded: preview.failed || preview.preview.name !== undefined

    color: ViewEnv.tokens.scrim

    JoinPreviewForm {
        id: preview
        app: root.app
    }
    InputSink { onClicked: root.app.nav.closeModal() }
    Rectangle {
        objectName: "joinCard"
        anchors.centerIn: parent
        width: 320
        height: content.implicitHeight + 56
        radius: 18
        color: ViewEnv.tokens.panel
        MouseArea { anchors.fill: parent } // taps inside stay inside
        HoverButton {
            objectName: "joinClose"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            width: 28
            height: 28
            radius: 9
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.app.nav.closeModal()
            SvgIcon {
                path: "M18 6 6 18M6 6l12 12"
                size: 14
                strokeWidth: 2
                color: ViewEnv.tokens.dim
            }
        }
        Column {
            id: content
            y: 36
            x: 20
            width: parent.width - 40
            spacing: 8
            Text {
                objectName: "joinFailed"
                visible: preview.failed
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Ссылка недействительна", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(14)
                color: ViewEnv.tokens.dim
            }
            SkeletonBox {
                visible: !root.loaded
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
            }
            SkeletonBox {
                visible: !root.loaded
                width: parent.width
                height: 42
                radius: 12
            }
            GradAvatar {
                visible: preview.preview.name !== undefined
                anchors.horizontalCenter: parent.horizontalCenter
                diameter: 72
                gradient: preview.preview.gradient || ""
                initials: preview.preview.initials || ""
                photo: preview.preview.photo || ""
            }
            Text {
                visible: preview.preview.name !== undefined
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: preview.preview.name || ""
                textFormat: Text.PlainText
                font: Style.ts(16, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "joinLine"
                visible: preview.preview.name !== undefined
                anchors.horizontalCenter: parent.horizontalCenter
                text: preview.preview.line || ""
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            Text {
                visible: (preview.preview.description || "") !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                text: preview.preview.description || ""
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.text
            }
            PrimaryButton {
                objectName: "joinButton"
                visible: preview.preview.name !== undefined
                width: parent.width
                dimmed: preview.busy
                label: preview.preview.alreadyMember ? ViewEnv.tr("Открыть", ViewEnv.localeRev)
                                                     : ViewEnv.tr("Вступить", ViewEnv.localeRev)
                onTapped: preview.join()
            }
        }
    }
}
