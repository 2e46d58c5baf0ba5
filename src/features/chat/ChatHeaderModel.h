#pragma once

#include "state/AppState.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace chat {

// What the header of the open chat shows: who it is, its live subtitle (typing, presence, members) and which
// buttons apply. Follows the open chat, its row of the chat list (record and typing line), its members and,
// while it counts members by the senders of its messages, the message counter.
class ChatHeaderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString chatId READ chatId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The subtitle is a typing line, or the peer is online: drawn in the accent colour.
    Q_PROPERTY(bool subtitleAccent READ subtitleAccent NOTIFY changed)
    Q_PROPERTY(bool typing READ typing NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(bool callsShown READ callsShown NOTIFY changed)
    // The peer's emoji status beside the name; groups and channels have none.
    Q_PROPERTY(QString emojiStatus READ emojiStatus NOTIFY changed)
    // A guild's channel: an icon by its kind, its name and topic, and the members button instead of calls.
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool community READ community NOTIFY changed)
    Q_PROPERTY(bool guildChannel READ guildChannel NOTIFY changed)
    Q_PROPERTY(QString channelIcon READ channelIcon NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    // Inside a comment thread the header is a way back and the thread's count.
    Q_PROPERTY(bool thread READ thread NOTIFY changed)
    Q_PROPERTY(QString threadSubtitle READ threadSubtitle NOTIFY changed)
public:
    explicit ChatHeaderModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &chatId() const { return m_chat.id; }
    const QString &title() const { return m_chat.name; }
    const QString &gradient() const { return m_chat.av; }
    const QString &initials() const { return m_chat.txt; }
    const QString &photo() const { return m_chat.avatarUrl; }
    const QString &subtitle() const { return m_subtitle; }
    bool subtitleAccent() const { return m_typing || (!m_chat.group && m_online); }
    bool typing() const { return m_typing; }
    bool saved() const { return m_saved; }
    bool callsShown() const;
    QString emojiStatus() const;
    bool verified() const { return m_chat.verified && !m_chat.isGuildChannel(); }
    // The badge's community form, for groups and channels.
    bool community() const { return m_chat.group || !m_chat.kind.isEmpty(); }
    bool guildChannel() const { return m_chat.isGuildChannel(); }
    QString channelIcon() const;
    const QString &description() const { return m_chat.description; }
    bool thread() const { return m_thread; }
    QString threadSubtitle() const { return threadCountLine(m_threadComments); }
    // The line under "Обсуждение": the thread's comments (its messages other than its root), or that there are
    // none yet.
    static QString threadCountLine(int comments);

    // A tap on the title: a guild channel's members, the info of a group or channel, the profile of a direct
    // chat's peer.
    Q_INVOKABLE void openTitle();
    // The guild's member column beside the conversation, shown or hidden.
    Q_INVOKABLE void toggleMembers();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openMenu(double x, double y);
    // A voice or video call in the open chat.
    Q_INVOKABLE void call(bool video);
    // Out of the open comment thread, back to the channel it was opened from.
    Q_INVOKABLE void closeThread();

signals:
    void appChanged();
    void changed();

private:
    void refresh();
    void rowsChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles);
    bool countsSenders() const;

    QPointer<state::AppState> m_app;
    util::Links m_links;
    model::Chat m_chat;
    QString m_subtitle;
    bool m_typing = false;
    bool m_online = false;
    bool m_saved = false;
    bool m_thread = false;
    int m_threadComments = 0;
};

} // namespace chat
