#pragma once

#include "features/chat/ChatHeaderModel.h"
#include "features/guilds/GuildViewRules.h"
#include "features/mobilechat/MobileChatRules.h"
#include "state/AppState.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace mobilechat {

// What the narrow chat header shows: the open chat's identity and live subtitle (the desktop header's), or the
// open comment thread's title and count, and the unread count of the other chats on the back capsule.
class MobileChatHeaderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool thread READ thread NOTIFY changed)
    Q_PROPERTY(QString chatId READ chatId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // 0: the dim line, 1: the accent (someone types), 2: the online colour.
    Q_PROPERTY(int tone READ tone NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool group READ group NOTIFY changed)
    Q_PROPERTY(QString emojiStatus READ emojiStatus NOTIFY changed)
    // The status as a glyph to draw after the title (empty when it has none).
    Q_PROPERTY(QString emojiGlyph READ emojiGlyph NOTIFY changed)
    Q_PROPERTY(bool canCall READ canCall NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(int unreadElsewhere READ unreadElsewhere NOTIFY unreadChanged)
    Q_PROPERTY(QString unreadBadge READ unreadBadge NOTIFY unreadChanged)
public:
    explicit MobileChatHeaderModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool thread() const { return m_thread; }
    const QString &chatId() const { return m_chat.id; }
    const QString &title() const { return m_texts.title; }
    const QString &subtitle() const { return m_texts.subtitle; }
    int tone() const { return int(m_texts.tone); }
    bool verified() const { return !m_thread && m_texts.verified; }
    bool group() const { return !m_thread && m_chat.group; }
    const QString &emojiStatus() const { return m_texts.emojiStatus; }
    QString emojiGlyph() const;
    bool canCall() const { return !m_thread && m_texts.canCall && !m_chat.id.isEmpty(); }
    bool saved() const { return m_saved; }
    const QString &gradient() const { return m_chat.av; }
    const QString &initials() const { return m_chat.txt; }
    const QString &photo() const { return m_chat.avatarUrl; }
    int unreadElsewhere() const { return m_unread; }
    QString unreadBadge() const { return guilds::badgeText(m_unread); }

    // The back capsule inside a thread: out of the thread. Outside one the view goes home itself.
    Q_INVOKABLE void closeThread();
    // The identity capsule and the avatar: where the desktop header's title leads (members, info or profile).
    Q_INVOKABLE void openIdentity();
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void call(bool video);

signals:
    void appChanged();
    void changed();
    void unreadChanged();

private:
    void refresh();
    void refreshUnread();

    QPointer<state::AppState> m_app;
    chat::ChatHeaderModel m_desktop; // the subtitle, its triggers and where the identity leads
    util::Links m_links;
    model::Chat m_chat;
    HeaderTexts m_texts;
    bool m_thread = false;
    bool m_saved = false;
    int m_unread = 0;
};

} // namespace mobilechat
