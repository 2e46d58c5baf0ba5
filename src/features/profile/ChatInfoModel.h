#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

namespace state {
class AppState;
}

namespace profile {

// The chat info dialog's frame: which page its name routes to, and the information page's chat, rows and
// leave row. The chat is a loaded guild's channel, else the listed chat of that id, else the open chat. The
// administration pages plug in by name (`pageFor`); everything else is the information page.
class ChatInfoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("state/AppState.h")
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString chatId READ chatId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool group READ group NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool canEditInfo READ canEditInfo NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString leaveLabel READ leaveLabel NOTIFY changed)
    Q_PROPERTY(bool leaveDeletes READ leaveDeletes NOTIFY changed)
public:
    // What the leave row does.
    enum class Leave { LeaveChat, DeleteChat, LeaveGuild, DeleteGuildChannel };

    explicit ChatInfoModel(QObject *parent = nullptr);

    // The page a name shows: "members" and "admins" are the member list, the other administration pages
    // their own name, and any other name (also "info") the information page.
    Q_INVOKABLE static QString pageFor(const QString &name);

    state::AppState *app() const;
    void setApp(state::AppState *app);
    const QString &page() const { return m_page; }
    const QString &chatId() const { return m_chatId; }
    const QString &name() const { return m_name; }
    const QString &gradient() const { return m_gradient; }
    const QString &initials() const { return m_initials; }
    const QString &avatarUrl() const { return m_avatarUrl; }
    bool verified() const { return m_verified; }
    bool group() const { return m_group; }
    const QString &subtitle() const { return m_subtitle; }
    const QString &handle() const { return m_handle; }
    const QString &description() const { return m_description; }
    bool canEditInfo() const { return m_canEditInfo; }
    const QVariantList &rows() const { return m_rows; }
    const QString &leaveLabel() const { return m_leaveLabel; }
    bool leaveDeletes() const { return m_leave == Leave::DeleteChat || m_leave == Leave::DeleteGuildChannel; }
    Leave leaveAction() const { return m_leave; }

    // A row's tap: starts the row's load and shows its page.
    Q_INVOKABLE void openRow(const QString &key);
    // The leave row acts at once.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void copyLink();

signals:
    void appChanged();
    void changed();

public slots:
    void refresh();

private:
    QCoro::Task<> deleteGuildChannel(QString guildId, QString channelId);
    QCoro::Task<> leaveGuild(QString guildId);
    void closeIfShown(const QString &chatId);

    QPointer<state::AppState> m_app;
    QString m_page = QStringLiteral("info");
    QString m_chatId, m_guildId, m_name, m_gradient, m_initials, m_avatarUrl;
    bool m_verified = false;
    bool m_group = false;
    QString m_subtitle, m_handle, m_description;
    bool m_canEditInfo = false;
    QVariantList m_rows;
    QString m_leaveLabel;
    Leave m_leave = Leave::LeaveChat;
};

} // namespace profile
