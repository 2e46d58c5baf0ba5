#pragma once

#include "models/Message.h"
#include "models/ReplyQuote.h"
#include "models/ReportDraft.h"
#include "state/stores/HistoryMerge.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class HistoryState;
class ComposerState;
class MessageActions;
class OverlayState;
class StateContext;

// What the message menu does to one message of the open chat besides reacting, forwarding and deleting:
// reply (whole or a quoted fragment), edit, copy, pin, and report; the author names the reply bar and the
// bubbles' quotes show; the report draft the report sheet shows; the composer's focus request.
class ReplyActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(int composerFocusReq READ composerFocusReq NOTIFY composerFocusRequested)
    Q_PROPERTY(bool reportOpen READ reportOpen NOTIFY reportChanged)
public:
    ReplyActions(StateContext &ctx, ChatStore &chats, HistoryState &history, ComposerState &composer,
        MessageActions &actions, OverlayState &overlays, QObject *parent = nullptr);

    Q_INVOKABLE void replyToMessage(int index);
    Q_INVOKABLE void replyWithQuote(int index, const QString &fragment);
    Q_INVOKABLE void editMessage(int index);
    // Closes the composer's bar: ends an edit (and empties the text) or drops the reply.
    Q_INVOKABLE void cancelCompBar();
    Q_INVOKABLE void copyMessage(int index);
    Q_INVOKABLE void copySelectedText(const QString &text);
    // Pins the message; the service's refusal takes the pin back with a failure toast.
    Q_INVOKABLE void pinMessage(int index);

    // The reply bar's author: "Вы" for the user's own messages.
    Q_INVOKABLE QString replyBarName() const;
    QString replyQuoteNameFor(const model::ReplyQuote &quote, const model::Message &carrier) const;
    // The quote a bubble shows above the message (a thread comment quotes its root), or none.
    std::optional<model::ReplyQuote> displayReply(const model::Message &message) const;

    // Report drafts: of a message of the open chat, of a chat, of a user.
    Q_INVOKABLE void openMessageReport(int index);
    static QString messageReportSnapshot(const model::Message &message);
    Q_INVOKABLE void openChatReport(const QString &chatId);
    Q_INVOKABLE void openUserReport(const QString &userId, const QString &name);
    Q_INVOKABLE void closeReport();
    const std::optional<model::ReportDraft> &reportDraft() const { return m_report; }
    bool reportOpen() const { return m_report.has_value(); }

    // Asks the composer to take the keyboard; returns the previous request number.
    Q_INVOKABLE int requestComposerFocus();
    int composerFocusReq() const { return m_focusReq; }

    void clearSession();

signals:
    void composerFocusRequested();
    void reportChanged();
    // The open chat's pinned quote changed.
    void pinChanged();

private:
    MessagePtr at(int index) const;
    model::ReplyQuote quoteOf(const model::Message &message, int index) const;
    QString myName() const;
    QCoro::Task<> sendPin(QString chatId, QString messageId, std::optional<model::ReplyQuote> before);

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ComposerState &m_composer;
    MessageActions &m_actions;
    OverlayState &m_overlays;
    std::optional<model::ReportDraft> m_report;
    int m_focusReq = 0;
    quint64 m_generation = 0;
};

} // namespace state
