#pragma once

#include "models/MediaFile.h"
#include "models/ReplyQuote.h"
#include "state/composer/DraftMap.h"
#include "state/composer/Outbox.h"
#include "state/stores/HistoryMerge.h"
#include "util/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class MessageStore;
class ChatListState;
class SharedDrafts;
class StateContext;

// The message being edited in the composer.
struct Editing
{
    QString chatId;
    int index = -1;
    QString messageId;
    // The message itself: one never sent has no id, and its index moves as messages arrive.
    MessagePtr message = nullptr;
};

// What may take the composer's send for itself (a forward waiting in the open chat sends its messages with
// the typed text as comment).
class SendHook
{
public:
    // True when it took the text.
    virtual bool takeSend(const QString &text) = 0;

protected:
    ~SendHook() = default;
};

// The composer side of the state: sending with the optimistic echo (kept in the outbox until the service has it
// or refuses it, then shown failed with its reason), edits, per-chat drafts
// mirrored to the service after 700 ms, reply quotes, typing notices and chat actions, read sync.
class ComposerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString draftText READ draftText NOTIFY draftTextChanged)
    Q_PROPERTY(QString draftTrimmed READ draftTrimmed NOTIFY draftTrimmedChanged)
    Q_PROPERTY(bool editingMessage READ editingMessage NOTIFY editingChanged)
public:
    ComposerState(
        StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList, QObject *parent = nullptr);
    ~ComposerState() override;

    const QString &draftText() const { return m_draftText; }
    const QString &draftTrimmed() const { return m_draftTrimmed; }
    // The `draft` setter: the text and its trimmed mirror.
    void setDraftText(const QString &text);
    DraftMap &drafts() { return m_drafts; }
    // The draft line of a chat row, trimmed: the composer's text for the open chat, else the chat's saved
    // draft; empty when none.
    Q_INVOKABLE QString draftPreviewOf(const QString &chatId) const;
    const std::optional<Editing> &editing() const { return m_editing; }
    bool editingMessage() const { return m_editing.has_value(); }
    void setEditing(std::optional<Editing> editing);
    const QString &openThreadRootId() const { return m_openThreadRootId; }
    void setOpenThreadRootId(const QString &id) { m_openThreadRootId = id; }

    Q_INVOKABLE void send();
    // A text the service refused, shown failed, goes again (nothing for any other message).
    void retryText(const MessagePtr &echo);
    // The message is such a text: retryText sends it, and an edit of it sends the edited text in its place.
    bool holdsFailedText(const MessagePtr &echo) const;
    void setSendHook(SendHook *hook) { m_sendHook = hook; }
    // Asked before a new text message goes (not a forward or an edit): true refuses it.
    void setPostGuard(std::function<bool()> guard) { m_postGuard = std::move(guard); }
    // Drafts of the chats from the service's list (not the open chat's, not direct chats but saved messages);
    // a draft that is the echo of a message just sent is cleared on the service. With `adoptActive` the open
    // chat's stored draft fills an empty field.
    void seedDraftsFromChats(bool adoptActive = false);
    // The user's own text sent to a chat not through the field (a forward's comment): echoed at once,
    // confirmed or taken back like a typed one.
    void sendOwnText(const QString &chatId, const QString &text);
    // What was sent last from the field, so its own stream copy and the draft echo are known.
    void recordSent(const QString &chatId, const QString &text);
    // The composer changed.
    Q_INVOKABLE void setDraft(const QString &text);
    Q_INVOKABLE void notifyTyping();
    Q_INVOKABLE void startChatAction(const QString &action, const QString &chatId = {});
    Q_INVOKABLE void stopChatAction();
    void appendBotMessage(const QString &chatId, model::Message message);
    // Files to send from the composer or a drop, as media or as plain files: announced for the media preview.
    void addPendingFiles(const QList<model::MediaFile> &files, bool asFiles);

    std::optional<model::ReplyQuote> replyTo() const;
    void setReplyTo(std::optional<model::ReplyQuote> quote);
    std::optional<model::ReplyQuote> effectiveSendReply() const;
    QString replyAuthorNameForWire(const model::Message &message) const;
    QString msgAuthorName(const model::Message &message) const;
    MessagePtr messageById(const QString &id) const;

    bool isSentEcho(const QString &chatId, const QString &text) const;
    // A draft from the service that must not replace this chat's draft: a late copy of an older draft this
    // process sent itself, or one that comes while the chat is being typed into in another window.
    bool keepsLocalDraft(const QString &chatId, const QString &text) const;
    void scheduleDraftSync(const QString &chatId, const QString &text);
    void flushDraftSync(const QString &chatId, const QString &text);
    void syncOpenedChatRead(const QString &chatId);
    void promoteDraftChat();

    // A stream copy of this window's own send that arrived before the send's answer: takes the echo's place.
    bool adoptEcho(const QString &chatId, const model::Message &copy);
    // A media send whose files are stored and whose message is on its way: the stream's copy that carries the
    // same files (their addresses are unique) is this send's own, and the echo takes its id instead of both
    // showing. Forgotten once the send's answer is in.
    void expectMediaCopy(const QString &chatId, const MessagePtr &echo, QStringList fileUrls);
    void forgetMediaCopy(const MessagePtr &echo);

    qint64 lastDraftEditMs() const { return m_lastInputAt; }
    const QString &lastSentText() const { return m_lastSentText; }
    qint64 lastSentAtMs() const { return m_lastSentAt; }
    const QString &chatAction() const { return m_chatAction; }

    void dispose();
    void clearSession();

    static constexpr int kDraftSyncMs = 700;
    static constexpr int kTypingEveryMs = 2000;
    static constexpr qint64 kSentEchoMs = 600000;
    static constexpr qint64 kEchoMatchMs = 120000;
    // A send that cannot reach the service goes again when the stream is back, or after this at the latest.
    static constexpr int kOfflineRetryMs = 5000;
    // A server draft for a chat typed into this recently (in any window) waits for the user to pause.
    static constexpr qint64 kTypingGuardMs = 3000;

signals:
    // The reply quote, a send or a draft changed what the composer shows beyond its text.
    void composerChanged();
    // A new message went to a bot chat (the local bots answer it).
    void sentToBot(const QString &chatId, const QString &text);
    void draftTextChanged();
    void draftTrimmedChanged();
    // The draft line of this chat may have changed (`draftPreviewOf`).
    void draftLineChanged(const QString &chatId);
    void editingChanged();
    void pendingFilesAdded(int count, bool asFiles);
    // The files themselves, for the media preview.
    void filesPending(const QList<model::MediaFile> &files, bool asFiles);
    void replyChanged();

private:
    struct PendingSend
    {
        QString chatId;
        MessagePtr echo;
        QString text;
        qint64 atMs = 0;
        // The stream copy the echo took by its text before the answer named the send's own id.
        std::optional<model::Message> adopted = std::nullopt;
    };
    QCoro::Task<> backgroundSend(QString chatId, QString text, std::optional<model::ReplyQuote> quote,
        QString threadRootId, MessagePtr echo, QString clientId);
    // A text waiting its turn in its chat's line of sends.
    struct QueuedText
    {
        QString text;
        std::optional<model::ReplyQuote> quote;
        QString threadRootId;
        MessagePtr echo;
        QString clientId;
    };
    void queueText(const QString &chatId, QueuedText text);
    QCoro::Task<> drainLine(QString chatId);
    // Texts an earlier run sent and never saw acknowledged go again under their own client ids.
    void resendEarlier();
    void applyEdit(const QString &text);
    void armChatAction(const QString &chatId);
    void dropPending(const MessagePtr &echo);
    // An adopted stream copy that the answer showed to be another message (the user's other device) is shown
    // as the message it is.
    void releaseAdopted(const QString &chatId, const model::Message &copy);
    // Sends waiting for the service to be reached go again (the stream is back, or the wait is over).
    void resumeParked();
    struct Park;
    // Sends a chat's draft to the service and records it as this process's own.
    void pushDraft(const QString &chatId, const QString &text);
    // The account the shared drafts are filed under: the signed-in one.
    QString sharedAccount() const;
    // This window's change of a chat's draft goes to the process's other windows.
    void shareOut(const QString &chatId);
    // Another window changed a chat's draft: this window's copy, and its composer when the chat is open here.
    void takeShared(const QString &account, const QString &chatId, quint64 writer);
    // The account is known: its drafts written by other windows so far.
    void adoptShared();

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    ChatListState &m_chatList;
    SendHook *m_sendHook = nullptr;
    std::function<bool()> m_postGuard;
    QString m_draftText;
    QString m_draftTrimmed;
    DraftMap m_drafts;
    util::TimerHandle m_draftSyncTimer;
    std::optional<QString> m_pendingDraft;
    QString m_pendingDraftChat;
    QPointer<SharedDrafts> m_shared;
    quint64 m_writer = 0;
    QString m_sharedAccountSeen;
    bool m_takingShared = false;
    QHash<QString, model::ReplyQuote> m_replyByChat;
    std::optional<Editing> m_editing;
    QString m_lastSentText;
    qint64 m_lastSentAt = 0;
    qint64 m_lastInputAt = 0;
    QHash<QString, std::pair<QString, qint64>> m_sentEchoes;
    std::optional<qint64> m_lastTypingAt;
    QString m_chatAction;
    util::TimerHandle m_chatActionTimer;
    QString m_openThreadRootId;
    std::vector<PendingSend> m_pending;
    // Per chat, the texts not yet answered, oldest first; the first is the one on its way.
    QHash<QString, std::deque<QueuedText>> m_lines;
    Outbox m_outbox;
    std::vector<std::coroutine_handle<>> m_parked;
    util::TimerHandle m_parkTimer;
    // Texts the service refused, shown failed until sent again or deleted.
    struct FailedText
    {
        QString clientId;
        QString chatId;
        QString text;
        std::optional<model::ReplyQuote> reply;
        QString threadRootId;
        MessagePtr echo;
    };
    std::vector<FailedText> m_failed;
    struct PendingMedia
    {
        QString chatId;
        MessagePtr echo;
        QStringList fileUrls;
    };
    std::vector<PendingMedia> m_pendingMedia;
    quint64 m_generation = 0;
};

} // namespace state
