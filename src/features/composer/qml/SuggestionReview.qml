import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Composer

// "Предложка": the channel's suggested posts, each with "Опубликовать" and "Отклонить"; the list is loaded
// again after each decision.
SuggestionCard {
    id: root
    readonly property var sends: AppEnv.appState ? AppEnv.appState.stickerSends : null

    objectName: "suggestionReview"
    title: ViewEnv.tr("Предложка", ViewEnv.localeRev)
    onCloseRequested: root.sends.closeSuggestionDialog()

    SuggestionReviewModel {
        id: review
        app: AppEnv.appState
        chatId: root.sends ? root.sends.suggestionChatId : ""
    }
    Column {
        width: parent.width

        Text {
            objectName: "suggestionReviewNote"
            visible: !review.loaded || review.posts.length === 0
            width: parent.width
            height: visible ? implicitHeight : 0
            text: ViewEnv.tr(review.loaded ? "Нет предложенных постов" : "Загрузка…", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
            font: Style.ts(13)
        }
        ListView {
            objectName: "suggestionList"
            visible: review.posts.length > 0
            width: parent.width
            height: visible ? Math.min(contentHeight, 560 - 32 - 42) : 0
            spacing: 8
            clip: true
            model: review.posts
            delegate: Rectangle {
                id: post
                required property var modelData
                objectName: "suggestion_" + modelData.id
                width: ListView.view.width
                height: postColumn.implicitHeight + 20
                radius: 12
                color: ViewEnv.tokens.cardBg
                border.color: ViewEnv.tokens.border
                Column {
                    id: postColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 6
                    Text {
                        width: parent.width
                        text: post.modelData.author
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: ViewEnv.tokens.accentText
                        font: Style.ts(13, 700)
                    }
                    Text {
                        width: parent.width
                        text: post.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: ViewEnv.tokens.text
                        font: Style.ts(13.5)
                    }
                    Row {
                        spacing: 8
                        SuggestionButton {
                            objectName: "suggestionApprove"
                            compact: true
                            labelColor: root.accentLabel
                            label: ViewEnv.tr("Опубликовать", ViewEnv.localeRev)
                            onTapped: review.approve(post.modelData.id)
                        }
                        SuggestionButton {
                            objectName: "suggestionReject"
                            ghost: true
                            label: ViewEnv.tr("Отклонить", ViewEnv.localeRev)
                            onTapped: review.reject(post.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
