#pragma once

#include "models/Chat.h"
#include "state/stores/ChatRowContext.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace state {

class CallSignals;
class ChatStore;
class ComposerState;
class HistoryState;
class LiveEventHandlers;
class StateContext;

// Read-only texts the chat header and the chat rows show: subtitle, typing line, ticks, read position, the
// preview and draft lines.
class ChatLabels : public QObject, public ChatRowContext
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
public:
    ChatLabels(StateContext &ctx, ChatStore &chats, HistoryState &history, LiveEventHandlers &live, CallSignals &calls,
        ComposerState &composer, QObject *parent = nullptr);

    struct Subtitle
    {
        QString text;
        bool typing = false;
    };
    // While the service is not reached: "Соединение…" in place of counts and presence.
    Subtitle chatHeaderSubtitle(const model::Chat &chat) const;
    static Subtitle connectingSubtitle();
    Q_INVOKABLE QString subtitleFor(const QString &chatId) const;
    Q_INVOKABLE bool subtitleIsTyping(const QString &chatId) const;
    qint64 headerMemberCount(const model::Chat &chat) const;
    Q_INVOKABLE QString typingLine(const QString &chatId) const override
    {
        return typingLabelFor(chatId).value_or(QString());
    }
    std::optional<QString> typingLabelFor(const QString &chatId) const;
    // 0 none, 1 sent, 2 read, kMarksPending not acknowledged yet, kMarksFailed refused.
    Q_INVOKABLE int lastOutgoingChecks(const QString &chatId) const;
    static constexpr int kMarksPending = 3;
    static constexpr int kMarksFailed = 4;
    int deliveryMarks(const QString &chatId) const override { return lastOutgoingChecks(chatId); }
    // A call of this chat is running (not yet ended).
    bool callRunning(const QString &chatId) const override;
    QString previewLine(const model::Chat &chat) const override;
    QString draftLine(const QString &chatId) const override;
    qint64 peerReadSeqOf(const QString &chatId) const;
    Q_INVOKABLE bool isUserOnline(const QString &userId) const;

    static QString actionVerb(const QString &action, bool plural);
    // n, a space and the word of the Russian plural form of n.
    static QString plural(qint64 n, const QString &one, const QString &few, const QString &many);

private:
    model::Chat chatFor(const QString &chatId) const;

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    LiveEventHandlers &m_live;
    CallSignals &m_calls;
    ComposerState &m_composer;
};

} // namespace state
