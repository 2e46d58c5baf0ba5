#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace guilds {

// The create and join dialog: a template and a name, or an invite looked up before joining. One request
// at a time.
class GuildCreateForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString invite MEMBER m_invite NOTIFY changed)
    Q_PROPERTY(QString templateKey MEMBER m_template NOTIFY changed)
    Q_PROPERTY(bool joinMode MEMBER m_joinMode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool invalid READ invalid NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(QString joinLabel READ joinLabel NOTIFY changed)
public:
    explicit GuildCreateForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool busy() const { return m_busy; }
    bool invalid() const { return m_invalid; }
    const QVariantMap &preview() const { return m_preview; }
    QString joinLabel() const;

    // The four templates as (key, title, subtitle) maps.
    Q_INVOKABLE QVariantList templates() const;
    Q_INVOKABLE void create();
    // Without a preview: looks the invite up; with one: joins.
    Q_INVOKABLE void proceed();

    QCoro::Task<> createNow();
    QCoro::Task<> lookupNow();
    QCoro::Task<> joinNow();

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    QString m_name;
    QString m_invite;
    QString m_template = QStringLiteral("scratch");
    bool m_joinMode = false;
    bool m_busy = false;
    bool m_invalid = false;
    QVariantMap m_preview;
};

// The small guild dialogs: the name prompt (channel with its kind, category), the invite link with its copy
// mark, and deleting a channel.
class GuildDialogForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    Q_PROPERTY(QString linkText READ linkText NOTIFY changed)
public:
    explicit GuildDialogForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool submitting() const { return m_submitting; }
    const QString &token() const { return m_token; }
    bool failed() const { return m_failed; }
    bool copied() const { return m_copied; }
    QString linkText() const;

    // Name prompt: "channel" (with a kind) or "category". Emits `done` when the dialog may close.
    Q_INVOKABLE void submit(
        const QString &what, const QString &guildId, const QString &parentId, const QString &name, const QString &kind);
    QCoro::Task<bool> submitNow(QString what, QString guildId, QString parentId, QString name, QString kind);

    // Invite dialog.
    Q_INVOKABLE void ensureInvite(const QString &guildId);
    QCoro::Task<> createInviteNow(QString guildId);
    Q_INVOKABLE void copy();
    static constexpr int kCopiedMs = 1500;

    // Delete-channel dialog: the sentence with the name put in after translation, and the deletion.
    Q_INVOKABLE static QString deleteSentence(const QString &channelName);
    Q_INVOKABLE void deleteChannel(const QString &guildId, const QString &channelId);
    QCoro::Task<> deleteChannelNow(QString guildId, QString channelId);

signals:
    void changed();
    void done();

private:
    QCoro::Task<> submitAndClose(QString what, QString guildId, QString parentId, QString name, QString kind);

    QPointer<state::AppState> m_app;
    bool m_submitting = false;
    QString m_token;
    bool m_failed = false;
    bool m_creating = false;
    bool m_copied = false;
};

} // namespace guilds
