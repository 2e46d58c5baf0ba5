#pragma once

#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "util/Clock.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class HistoryState;
class StateContext;

// May the user write into the chat: direct chats always; guild channels by their permission mask; groups and
// channels (a channel whether or not the service flags it a group) by the cached administration state.
bool canIPost(const model::Chat &chat, const model::ChatAdminState *admin, const QString &myUserId);
// Why the composer of a chat the user may not post to shows no field: a channel is for its admins, a
// restriction names itself, any other refusal is a plain one. The text is its lookup key (the view translates
// it, so a change of language shows at once); empty where the user may post.
QString postingNotice(const model::Chat &chat, const model::ChatAdminState *admin, const QString &myUserId);

// Who may write in a chat, for senders without the topic at hand (media, polls, GIFs).
bool canPostIn(const StateContext &ctx, const ChatStore &chats, const model::Chat &chat);
// True, after the refusal toast, when the chat refuses the user's post; an unknown chat refuses nothing.
bool rejectIfCannotPost(StateContext &ctx, const ChatStore &chats, const model::Chat &chat);
bool rejectIfCannotPost(StateContext &ctx, const ChatStore &chats, const QString &chatId);

// Who may write and pin in a chat, and mention completion: up to 8 people known locally for the typed
// query at once, joined 180 ms after the last keystroke by the service's member search.
class PostingRights : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QVariantList mentions READ mentionRows NOTIFY mentionsChanged)
    Q_PROPERTY(bool mentionOpen READ mentionOpen NOTIFY mentionsChanged)
public:
    PostingRights(StateContext &ctx, ChatStore &chats, HistoryState &history, QObject *parent = nullptr);

    bool canIPost(const model::Chat &chat) const;
    bool iAmOwnerOf(const model::Chat &chat) const;
    bool canIPin(const model::Chat &chat) const;
    bool canIInvite(const model::Chat &chat) const;
    Q_INVOKABLE bool canIPostHere() const;
    // The notice the composer of the open chat shows instead of its field; empty where the user may post.
    QString noticeHere() const;
    Q_INVOKABLE bool canIPinHere() const;
    // True, after the refusal toast, when the open chat refuses the user's post.
    bool rejectIfCannotPost();

    // Mentions. The composer tells the typed mention ("@" at start, the caret at end) or that none is typed.
    Q_INVOKABLE void updateMentionQuery(const QString &query, int start, int end);
    Q_INVOKABLE void clearMentions();
    // The mention the text before the caret types, as the composer detects it: the query, or none.
    static std::optional<QString> detectMention(const QString &beforeCaret);
    // Looks at the text before the caret and opens, refreshes or closes the mention.
    Q_INVOKABLE void composerChanged(const QString &text, int caret);
    std::vector<model::ChatMember> mentionCandidates(
        const QString &chatId, const std::vector<model::ChatMember> &pool) const;
    std::vector<model::ChatMember> localMentionPool(const QString &chatId, const QString &query) const;
    static QString mentionInsertHandle(const model::ChatMember &member);
    struct Applied
    {
        QString text;
        int caret = 0;
    };
    Applied applyMention(const model::ChatMember &member, const QString &text);
    // The view's pick: the new text and caret as a map {text, caret}.
    Q_INVOKABLE QVariantMap applyMentionAt(int row, const QString &text);

    const std::vector<model::ChatMember> &mentionList() const { return m_mentions; }
    QVariantList mentionRows() const;
    bool mentionOpen() const { return !m_mentions.empty(); }
    std::optional<std::pair<int, int>> mentionRange() const { return m_range; }

    void clearSession();

    static constexpr int kMentionCap = 8;
    static constexpr int kMentionDebounceMs = 180;

signals:
    void mentionsChanged();

private:
    const model::ChatAdminState *adminOf(const QString &chatId) const;
    void hideExactMention(const QString &query);
    QCoro::Task<> searchServer(QString chatId, QString query);

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    std::vector<model::ChatMember> m_mentions;
    std::optional<std::pair<int, int>> m_range;
    util::TimerHandle m_mentionTimer;
    quint64 m_generation = 0;
};

} // namespace state
