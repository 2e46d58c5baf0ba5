#pragma once

#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/CustomSticker.h"
#include "models/SuggestionPost.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace model {
struct Message;
}

namespace state {

class ChatListState;
class ChatStore;
class ComposerState;
class MessageStore;
class StateContext;
class StickerState;

// Stickers and GIFs additionally need the member permission for them in groups and channels.
bool canISendStickers(const model::Chat &chat, const model::ChatAdminState *admin, const QString &myUserId);

// Sending quick, built-in and own stickers into the open chat, and the channel post suggestions.
class StickerSends : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    // The post suggestion dialog shown over the window: "compose", "review" or none, for suggestionChatId.
    Q_PROPERTY(QString suggestionDialog READ suggestionDialog NOTIFY suggestionDialogChanged)
    Q_PROPERTY(QString suggestionChatId READ suggestionChatId NOTIFY suggestionDialogChanged)
    // The built-in sticker an empty chat offers as a greeting ({id, format, data}); empty until it is loaded.
    Q_PROPERTY(QVariantMap greetingSticker READ greetingSticker NOTIFY greetingStickerChanged)
public:
    StickerSends(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
        ComposerState &composer, StickerState &stickers, QObject *parent = nullptr);

    // The open chat.
    Q_INVOKABLE bool canISendStickersHere() const;
    // A quick sticker (an emoji glyph) or a "tlk:" reference.
    Q_INVOKABLE void sendSticker(const QString &text);
    // False when nothing went (an unknown sticker, no open chat, a refusal with its toast).
    Q_INVOKABLE bool sendCustomStickerById(const QString &stickerId);
    bool sendCustomSticker(const model::CustomSticker &sticker);
    static constexpr const char *kGreetingStickerId = "tlk_salute";
    QVariantMap greetingSticker() const;
    // Sends the greeting sticker to the open chat; nothing while it is not loaded.
    Q_INVOKABLE bool sendGreetingSticker();
    // The text a custom sticker travels as: "tlk:" + id for a built-in one, else "cst:" + its JSON with
    // raster and Lottie content hosted first (once: the collection keeps the hosted copy).
    QCoro::Task<QString> wireCustomSticker(model::CustomSticker sticker);

    Q_INVOKABLE void submitSuggestion(const QString &chatId, const QString &text);
    Q_INVOKABLE void approveSuggestion(const QString &chatId, const QString &suggestionId);
    Q_INVOKABLE void rejectSuggestion(const QString &chatId, const QString &suggestionId);
    QCoro::Task<QList<model::SuggestionPost>> listSuggestions(QString chatId);
    // Publishes or rejects and ends when the service answered (a failure is left to the next list).
    QCoro::Task<> decideSuggestion(QString chatId, QString suggestionId, bool approve);

    const QString &suggestionDialog() const { return m_suggestionDialog; }
    const QString &suggestionChatId() const { return m_suggestionChatId; }
    Q_INVOKABLE void openSuggestPost(const QString &chatId);
    Q_INVOKABLE void openSuggestionReview(const QString &chatId);
    // Closing twice does no harm.
    Q_INVOKABLE void closeSuggestionDialog();

signals:
    void suggestionDialogChanged();
    void greetingStickerChanged();

private:
    const model::Chat *openChat() const;
    bool rejectIfCannotSend();
    std::shared_ptr<model::Message> newEcho() const;
    // The echo goes into the open chat at once: sound, reply cleared, panel closed, the list's preview.
    void showEcho(const QString &chatId, const std::shared_ptr<model::Message> &echo, const QString &preview);
    QCoro::Task<> deliver(QString chatId, std::shared_ptr<model::Message> echo, QString wire,
        std::optional<model::ReplyQuote> reply, QString threadRootId, bool custom);
    QCoro::Task<> submit(QString chatId, QString text);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    StickerState &m_stickers;
    QString m_suggestionDialog;
    QString m_suggestionChatId;
};

} // namespace state
