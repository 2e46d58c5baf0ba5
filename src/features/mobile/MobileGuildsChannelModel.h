#pragma once

#include "features/guilds/GuildViewRules.h"
#include "state/AppState.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace mobile {

// The channel pane of the servers tab: the active guild's channels under their categories, each row knowing
// its group (category, or none), whether it may be dragged in reorder mode, and the guild menu's entries.
class MobileGuildsChannelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool reorderMode READ reorderMode WRITE setReorderMode NOTIFY reorderModeChanged)
    // Any guild at all, archived ones included: without one the tab shows its empty state.
    Q_PROPERTY(bool anyGuild READ anyGuild NOTIFY guildChanged)
    Q_PROPERTY(bool hasGuild READ hasGuild NOTIFY guildChanged)
    Q_PROPERTY(QString guildId READ guildId NOTIFY guildChanged)
    Q_PROPERTY(QString guildName READ guildName NOTIFY guildChanged)
    Q_PROPERTY(bool mayManage READ mayManage NOTIFY guildChanged)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY guildChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "category", "channel" or "voice"
        RowIdRole,
        NameRole,
        ChannelKindRole,
        CollapsedRole,
        BadgeRole,
        UnreadRole, // unread and not muted
        GroupRole, // the category id, "" for the channels outside any
        DraggableRole,
    };
    explicit MobileGuildsChannelModel(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool reorderMode() const { return m_reorderMode; }
    void setReorderMode(bool on);
    bool anyGuild() const { return m_anyGuild; }
    bool hasGuild() const { return !m_guildId.isEmpty(); }
    const QString &guildId() const { return m_guildId; }
    const QString &guildName() const { return m_guildName; }
    bool mayManage() const { return m_mayManage; }
    QVariantList menuEntries() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rail's tap: the guild becomes active without opening a channel.
    Q_INVOKABLE void showGuild(const QString &guildId);
    Q_INVOKABLE void toggleCategory(const QString &categoryId);
    // Opens a text or news channel; the narrow shell brings the chat to the front.
    Q_INVOKABLE void openChannel(const QString &channelId);
    // A dragged row dropped on `targetRow` (below its middle when `below`): true when a new order was sent.
    Q_INVOKABLE bool dropRow(int fromRow, int targetRow, bool below);
    // Runs a guild menu entry that belongs to the guild state; the view's own entries (dialogs, the icon
    // picker, reorder mode) are asked for through the signals.
    Q_INVOKABLE void runMenuEntry(const QString &key);

signals:
    void appChanged();
    void reorderModeChanged();
    void guildChanged();
    void inviteRequested(const QString &guildId, const QString &guildName, const QString &guildTag);
    void iconRequested(const QString &guildId);
    void createChannelRequested(const QString &guildId);
    void createCategoryRequested(const QString &guildId);

private:
    struct Row
    {
        guilds::SidebarRow row;
        QString group;
        bool inCollapsed = false; // listed only because its category is folded
        bool operator==(const Row &) const = default;
    };
    void refresh();
    bool draggable(const Row &r) const;
    QStringList groupIds(const QString &group) const;

    QPointer<state::AppState> m_app;
    std::vector<Row> m_rows;
    QString m_guildId;
    QString m_guildName;
    bool m_anyGuild = false;
    bool m_mayManage = false;
    bool m_owner = false;
    bool m_canInvite = false;
    bool m_canManageRoles = false;
    bool m_canManageGuild = false;
    bool m_reorderMode = false;
};

} // namespace mobile
