#pragma once

#include "features/mobilechat/MobileChatRules.h"
#include "state/AppState.h"
#include "state/stores/MessageListModel.h"
#include "util/Links.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

namespace mobilechat {

// The long-press preview of a chat: its identity, its latest loaded messages (loading the first page when none
// is loaded) and the menu of chat actions, each of which runs at once.
class MobileChatPeekModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Shown while no message is loaded: the chat's preview line, or "Нет сообщений".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The menu rows, each {key, label} with the label translated.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    // The last loaded messages, oldest first.
    Q_PROPERTY(state::MessageListModel *rows READ rows CONSTANT)
    // The chat's index of the first shown message.
    Q_PROPERTY(int firstIndex READ firstIndex NOTIFY rowsChanged)
public:
    static constexpr int kShown = 30;

    explicit MobileChatPeekModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &chatId() const { return m_chatId; }
    void setChatId(const QString &id);
    bool known() const { return !m_chat.id.isEmpty(); }
    const QString &name() const { return m_chat.name; }
    const QString &gradient() const { return m_chat.av; }
    const QString &initials() const { return m_chat.txt; }
    const QString &photo() const { return m_chat.avatarUrl; }
    bool saved() const { return m_saved; }
    const QString &subtitle() const { return m_subtitle; }
    QString emptyText() const;
    QVariantList actions() const;
    const QList<PeekAction> &actionRows() const { return m_actions; }
    state::MessageListModel *rows() { return &m_rows; }
    int firstIndex() const { return m_first; }

    // Runs a menu action; every action but "open" closes the peek. "open" asks the caller to open the chat.
    Q_INVOKABLE void act(const QString &key);

signals:
    void appChanged();
    void chatIdChanged();
    void changed();
    void rowsChanged();
    void closeRequested();
    void openRequested(const QString &chatId);

private:
    void refresh();
    void refreshRows();
    void start();

    QPointer<state::AppState> m_app;
    QString m_chatId;
    util::Links m_links;
    model::Chat m_chat;
    bool m_saved = false;
    QString m_subtitle;
    QList<PeekAction> m_actions;
    state::MessageListModel m_rows;
    int m_first = 0;
};

} // namespace mobilechat
