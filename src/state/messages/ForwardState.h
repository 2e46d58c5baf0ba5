#pragma once

#include "state/composer/ComposerState.h"
#include "state/stores/HistoryMerge.h"
#include "state/stores/OverlayState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class HistoryState;
class ChatListState;
class ComposerState;
class NavigationState;
class OverlayState;
class StateContext;

// The forward in preparation: the messages, where they come from and from whom, the chosen target chat,
// the picker and options flags and the two options. The composer of the target chat shows its bar and
// delivers it on send; the service forwards by id, and local copies stand in when it cannot.
class ForwardState : public QObject, public OverlayOwner, public SendHook
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool pending READ pending NOTIFY forwardChanged)
    Q_PROPERTY(QString fromName READ fromName NOTIFY forwardChanged)
    Q_PROPERTY(QString targetId READ targetId NOTIFY forwardChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY forwardChanged)
    Q_PROPERTY(bool optionsOpen READ optionsOpen NOTIFY forwardChanged)
    Q_PROPERTY(bool hideSender READ hideSender WRITE setForwardHideSender NOTIFY forwardChanged)
    Q_PROPERTY(bool hideCaption READ hideCaption WRITE setForwardHideCaption NOTIFY forwardChanged)
    Q_PROPERTY(QString preview READ forwardPreview NOTIFY forwardChanged)
    Q_PROPERTY(bool canHideCaption READ forwardCanHideCaption NOTIFY forwardChanged)
public:
    ForwardState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
        ComposerState &composer, NavigationState &nav, OverlayState &overlays, QObject *parent = nullptr);

    bool pending() const { return m_msgs.has_value(); }
    const MessageList &messages() const;
    QString fromName() const { return m_fromName.value_or(QString()); }
    const QString &fromChatId() const { return m_fromChatId; }
    QString fromId() const { return m_fromId.value_or(QString()); }
    QString targetId() const { return m_targetId.value_or(QString()); }
    bool pickerOpen() const { return m_pickerOpen; }
    bool optionsOpen() const { return m_optionsOpen; }
    bool hideSender() const { return m_hideSender; }
    bool hideCaption() const { return m_hideCaption; }
    // A forward waits for the open chat: its composer shows the bar and its send delivers it.
    bool forwardHere() const;

    // Starts a forward of the messages (from the open chat unless told) and opens the picker.
    void beginForward(const MessageList &messages, const QString &fromChatId = {});
    // The message at that index of the open chat.
    Q_INVOKABLE void forwardMessage(int index);
    // The selected messages of the open chat; the selection stays when none is selected.
    Q_INVOKABLE void forwardSelected(const MessageList &selected);
    // The messages with these ids of a loaded chat; nothing when none of them is loaded.
    Q_INVOKABLE void forwardByIds(const QString &fromChatId, const QStringList &messageIds);
    // The picker chose the target: it opens with the forward bar over its composer.
    Q_INVOKABLE void forwardPick(const QString &chatId);
    Q_INVOKABLE void cancelForward();
    Q_INVOKABLE void openForwardOptions();
    Q_INVOKABLE void closeForwardOptions();
    Q_INVOKABLE void forwardChangeRecipient();
    Q_INVOKABLE void setForwardHideSender(bool on);
    Q_INVOKABLE void setForwardHideCaption(bool on);
    bool forwardCanHideCaption() const;
    // The forward bar's body: the single message's preview, or how many messages go.
    QString forwardPreview() const;

    // Delivers the forward to its target with the comment as a message of its own after it, and clears
    // the forward and the composer.
    void sendForward(const QString &comment);

    void clearSession();

    // The options sheet and the picker: Escape closes the sheet first, then drops a forward whose picker is up.
    bool overlayOpen(Overlay rank) const override;
    // The composer's send in the chat the forward waits for sends the forward with the text as comment.
    bool takeSend(const QString &text) override;
    void closeOverlay(Overlay rank) override;

signals:
    void forwardChanged();

private:
    QString authorName(const model::Message &m, const QString &from) const;
    std::optional<QString> authorId(const model::Message &m, const QString &from) const;
    QString resolveOriginId(const QString &id) const;
    void reset();
    QCoro::Task<> deliver(bool hideCaption, QString comment, QString from, bool hideSender, QStringList ids,
        MessageList messages, std::optional<QString> authorId, QString authorName, QString target);
    void localCopies(const MessageList &messages, const QString &target, bool hideCaption,
        const std::optional<QString> &authorId, const QString &authorName, bool hideSender);
    MessagePtr ownMessage() const;

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    NavigationState &m_nav;
    OverlayState &m_overlays;
    std::optional<MessageList> m_msgs;
    std::optional<QString> m_fromName;
    QString m_fromChatId;
    std::optional<QString> m_fromId;
    std::optional<QString> m_targetId;
    bool m_pickerOpen = false;
    bool m_optionsOpen = false;
    bool m_hideSender = false;
    bool m_hideCaption = false;
    quint64 m_generation = 0;
};

} // namespace state
