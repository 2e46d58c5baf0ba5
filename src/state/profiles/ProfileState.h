#pragma once

#include "state/media/ProfileMediaModel.h"
#include "state/stores/HistoryMerge.h"

#include <QObject>
#include <QPointF>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

class ChatListState;
class ChatStore;
class ChatWindows;
class ForwardState;
class HistoryState;
class JumpState;
class NavigationState;
class PlaybackState;
class ProfileLookup;
class StateContext;
class ViewerState;

// What the profile dialog does with the profile chat's items (open, play, jump, forward, delete, one at a
// time or as a selection), copying a profile's link, handing a chat to its own window, and the in-window mini
// chat's draft and position.
class ProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionLabel READ selectionLabel NOTIFY selectionChanged)
    Q_PROPERTY(QString profileChatId READ profileChatId NOTIFY profileChatChanged)
    Q_PROPERTY(QString mediaQuery READ mediaQuery WRITE searchProfileMedia NOTIFY mediaQueryChanged)
    Q_PROPERTY(state::ProfileMediaModel *items READ items CONSTANT)
    Q_PROPERTY(QString miniChatId READ miniChatId NOTIFY miniChanged)
    Q_PROPERTY(QPointF miniPos READ miniPos WRITE setMiniPos NOTIFY miniChanged)
    Q_PROPERTY(QString miniDraft READ miniDraft WRITE miniSetDraft NOTIFY miniChanged)
public:
    ProfileState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
        NavigationState &nav, ProfileLookup &lookup, ForwardState &forward, JumpState &jumps, PlaybackState &playback,
        ViewerState &viewer, QObject *parent = nullptr);
    ~ProfileState() override;

    void setChatWindows(ChatWindows *windows) { m_windows = windows; }
    // Where copied links go (the window's clipboard); nothing is copied until it is set.
    void setClipboard(std::function<void(const QString &)> put) { m_clipboard = std::move(put); }

    // An item's key: the message id, or "seq:" and its sequence number while it has none.
    static QString profKey(const model::Message &message);
    // "Выберите элементы", else the count and "элемент"/"элемента"/"элементов".
    static QString selectionLabelFor(int count);
    static QString deletedLabelFor(int count);

    // The profile's chat: the saved-messages chat for the own profile, else the listed direct chat with the
    // user; empty when there is none.
    QString profileChatId() const;
    // The profile chat's loaded messages, oldest first.
    MessageList profileMsgs() const;

    bool selecting() const { return m_selecting; }
    const QSet<QString> &selection() const { return m_selection; }
    int selectedCount() const { return int(m_selection.size()); }
    QString selectionLabel() const { return selectionLabelFor(selectedCount()); }
    // The selected messages in chat order.
    MessageList selectedMessages() const;

    Q_INVOKABLE void enterProfileSelection(const QString &key);
    Q_INVOKABLE void toggleProfileSel(const QString &key);
    Q_INVOKABLE void exitProfileSelection();
    Q_INVOKABLE void deleteProfileSel();
    Q_INVOKABLE void forwardProfileSel();

    // Single items by key.
    Q_INVOKABLE void deleteProfileItem(const QString &key) { deleteProfileMessage(messageByKey(key), false); }
    Q_INVOKABLE void forwardProfileItem(const QString &key) { forwardProfileMessage(messageByKey(key)); }
    Q_INVOKABLE void jumpToProfileItem(const QString &key) { jumpToProfileMessage(messageByKey(key)); }
    // fileIndex -1: the message's voice note or round video.
    Q_INVOKABLE void playProfileItem(const QString &key, int fileIndex);
    Q_INVOKABLE void openProfileItem(const QString &key, int fileIndex);
    // A document's address goes to the opener (outside the application), when it has one.
    Q_INVOKABLE void openProfileFile(const QString &key, int fileIndex);
    void setFileOpener(std::function<void(const QString &)> open) { m_fileOpener = std::move(open); }
    // May the item be deleted from the menu: on the own profile, or an outgoing message.
    Q_INVOKABLE bool mayDeleteItem(const QString &key) const;

    // Takes the message out of the list at once; the service's refusal puts it back with a toast. The toast
    // "Сообщение удалено" (unless silent) comes once the service agreed.
    void deleteProfileMessage(const MessagePtr &message, bool silent = false);
    void forwardProfileMessage(const MessagePtr &message);
    void jumpToProfileMessage(const MessagePtr &message);
    MessagePtr messageByKey(const QString &key) const;

    // "Написать": the direct chat with the profile's user (a new one when none is listed); the dialog closes.
    Q_INVOKABLE void messageProfileUser();
    Q_INVOKABLE void copyProfileLink(const QString &handle);
    // The profile link of a QR card: the web link of the bare handle, else "talvik://user/<id>".
    Q_INVOKABLE static QString profileLink(const QString &handle, const QString &userId);
    Q_INVOKABLE void copyText(const QString &text, const QString &toast);

    const QString &mediaQuery() const { return m_query; }
    Q_INVOKABLE void searchProfileMedia(const QString &text);
    ProfileMediaModel *items() { return &m_items; }

    // Chat windows.
    Q_INVOKABLE void openMini(const QString &chatId);
    Q_INVOKABLE void closeMini();
    const QString &miniChatId() const { return m_miniChatId; }
    QPointF miniPos() const { return m_miniPos; }
    const QString &miniDraft() const { return m_miniDraft; }
    Q_INVOKABLE void miniSetDraft(const QString &text);
    Q_INVOKABLE void setMiniPos(QPointF pos);
    Q_INVOKABLE void miniSend();

    void clearSession();

signals:
    void selectionChanged();
    void profileChatChanged();
    void mediaQueryChanged();
    void miniChanged();

private:
    void setSelection(bool on, QSet<QString> keys);
    void refreshItems();
    void onModalChanged();
    // Removes the messages, asks the service to delete those with ids, puts refused ones back.
    QCoro::Task<> deleteMessages(QString chatId, MessageList messages, bool silent);
    void putBack(const QString &chatId, const MessagePtr &message, qint64 afterSeq);

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    NavigationState &m_nav;
    ProfileLookup &m_lookup;
    ForwardState &m_forward;
    JumpState &m_jumps;
    PlaybackState &m_playback;
    ViewerState &m_viewer;
    ChatWindows *m_windows = nullptr;
    std::function<void(const QString &)> m_clipboard;
    std::function<void(const QString &)> m_fileOpener;
    ProfileMediaModel m_items;
    bool m_selecting = false;
    QSet<QString> m_selection;
    QString m_query;
    QString m_shownChatId;
    bool m_profileOpen = false;
    QString m_miniChatId;
    QPointF m_miniPos{470, 120};
    QString m_miniDraft;
    quint64 m_session = 0;
};

} // namespace state
