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

    // A tap on the title: the profile of a direct chat's peer, the info of a group or channel.
    Q_INVOKABLE void openTitle();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openMenu(double x, double y);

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
};

} // namespace chat
