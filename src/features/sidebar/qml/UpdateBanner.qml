import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Sidebar

// A newer release is offered: its version, a note, the button that opens it and the dismiss cross.
Item {
    id: banner
    objectName: "updateBanner"
    implicitHeight: model.shown ? box.height + 8 : 0
    visible: model.shown

    UpdateBannerModel {
        id: model
    }
    Rectangle {
        id: box
        x: 8
        y: 2
        width: banner.width - 16
        height: content.implicitHeight + 20
        radius: 14
        color: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b,
                       ViewEnv.dark ? 0.1 : 0.07)
        border.color: Qt.rgba(ViewEnv.tokens.accent.r, ViewEnv.tokens.accent.g, ViewEnv.tokens.accent.b, 0.28)
        Column {
            id: content
            x: 12
            y: 10
            width: box.width - 12 - 8 - dismiss.width
            spacing: 3
            Text {
                width: parent.width
                text: ViewEnv.tr("Доступна версия", ViewEnv.localeRev) + " " + model.version
                textFormat: Text.PlainText
                font: Style.ts(13, 600)
                color: ViewEnv.tokens.text
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: ViewEnv.tr("Обновление установится автоматически", ViewEnv.localeRev)
                font: Style.ts(11.5)
                color: ViewEnv.tokens.dim
                wrapMode: Text.WordWrap
            }
            // 9 px between the note and the button.
            Item {
                width: 1
                height: 3
            }
            Rectangle {
                objectName: "updateApply"
                width: applyLabel.implicitWidth + 28
                height: applyLabel.implicitHeight + 14
                radius: height / 2
                color: ViewEnv.tokens.accent
                Text {
                    id: applyLabel
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Обновить", ViewEnv.localeRev)
                    font: Style.ts(12.5, 600)
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (!model.apply() && AppEnv.appState !== null)
                            AppEnv.appState.showToast(ViewEnv.tr("Не удалось скачать обновление — попробуйте позже",
                                                                  ViewEnv.localeRev))
                    }
                }
            }
        }
        Text {
            id: dismiss
            objectName: "updateDismiss"
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: 6
            padding: 4
            text: "✕"
            font: Style.ts(13)
            color: ViewEnv.tokens.dim
            MouseArea {
                anchors.fill: parent
                onClicked: model.dismiss()
            }
        }
    }
}
