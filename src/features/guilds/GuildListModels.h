#pragma once

#include "features/guilds/GuildViewRules.h"
#include "state/AppState.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace guilds {

// The rail's guild buttons: the guilds that are not archived, in list order, with their count badge.
class GuildRailModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
public:
    enum Role {
        GuildIdRole = Qt::UserRole + 1,
        NameRole,
        IconUrlRole,
        ActiveRole,
        CountRole,
        BadgeRole,
        UnreadRole,
        MentionsRole,
    };
    explicit GuildRailModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void appChanged();

private:
    struct Row
    {
        model::Guild guild;
        bool active = false;
        int unread = 0;
        int mentions = 0;
        int count = 0;
        bool operator==(const Row &) const = default;
    };
    void refresh();

    QPointer<state::AppState> m_app;
    std::vector<Row> m_rows;
};

// The channel sidebar's rows of the open guild.
class ChannelListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(bool mayManage READ mayManage NOTIFY rowsChanged)
    Q_PROPERTY(QString guildId READ guildId NOTIFY rowsChanged)
    Q_PROPERTY(QString guildName READ guildName NOTIFY rowsChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "category", "channel" or "voice"
        RowIdRole,
        NameRole,
        ChannelKindRole,
        CollapsedRole,
        BadgeRole,
        HighlightedRole,
        MutedRole,
        SelectedRole,
    };
    explicit ChannelListModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool loading() const { return m_loading; }
    bool mayManage() const { return m_mayManage; }
    const QString &guildId() const { return m_guildId; }
    const QString &guildName() const { return m_guildName; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void activate(int row);

signals:
    void appChanged();
    void rowsChanged();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    std::vector<SidebarRow> m_rows;
    QString m_selected;
    QString m_guildId;
    QString m_guildName;
    bool m_loading = true;
    bool m_mayManage = false;
};

// The member column of one guild: loads the members when the guild changes (a late answer for an earlier
// guild is dropped) and lays them out in sections.
class GuildMembersModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString guildId READ guildId WRITE setGuildId NOTIFY guildIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
public:
    enum Role {
        HeaderRole = Qt::UserRole + 1,
        TitleRole,
        UserIdRole,
        NameRole,
        AvatarUrlRole,
        ColorRole,
        OwnerRole,
        TimedOutRole,
        DimmedRole,
        OnlineRole,
    };
    explicit GuildMembersModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &guildId() const { return m_guildId; }
    void setGuildId(const QString &id);
    bool loading() const { return m_loading; }
    const QList<model::GuildMemberInfo> &members() const { return m_members; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What the member menu offers for the member of this row.
    Q_INVOKABLE QVariantMap menuFor(int row) const;
    Q_INVOKABLE void timeout(const QString &userId);
    Q_INVOKABLE void kick(const QString &userId);
    Q_INVOKABLE void ban(const QString &userId);

signals:
    void appChanged();
    void guildIdChanged();
    void rowsChanged();

private:
    QCoro::Task<> load(QString guildId);
    // After a timeout, kick or ban the column asks again, without emptying itself meanwhile.
    enum class MemberAction { Timeout, Kick, Ban };
    QCoro::Task<> actThenReload(QString userId, MemberAction action);
    QCoro::Task<> reload(QString guildId);
    void layout();

    QPointer<state::AppState> m_app;
    QString m_guildId;
    bool m_loading = true;
    quint64 m_loadSeq = 0;
    QList<model::GuildMemberInfo> m_members;
    std::vector<MemberRow> m_rows;
};

} // namespace guilds
