#pragma once

#include "models/AuditEntry.h"
#include "models/Chat.h"
#include "models/Guild.h"
#include "models/GuildBan.h"
#include "models/GuildInvitePreview.h"
#include "models/GuildMemberInfo.h"
#include "models/GuildRole.h"
#include "models/GuildSnapshot.h"
#include "models/InviteLink.h"
#include "state/GuildPorts.h"
#include "state/stores/OverlayState.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class NavigationState;
class ProfileLookup;
class StateContext;

// Guild permission bits the tests and screens read.
namespace guildbits {
inline constexpr qint64 kManageChannels = 2;
inline constexpr qint64 kManageRoles = 4;
inline constexpr qint64 kManageGuild = 8;
inline constexpr qint64 kCreateInvites = 16;
inline constexpr qint64 kViewAuditLog = 32;
inline constexpr qint64 kSendMessages = 256;
inline constexpr qint64 kKickMembers = 1048576;
inline constexpr qint64 kBanMembers = 2097152;
inline constexpr qint64 kTimeoutMembers = 4194304;
inline constexpr qint64 kAdministrator = 8388608;
} // namespace guildbits

// The client's memory of guilds: the list, one snapshot per guild, which guild is shown and which channel was
// last open in each, the local arrangement (archived guilds, collapsed categories), the rail's totals, the
// overlay flags, and the administration writes. Navigation is kept per account in the preference store and
// restored once after sign-in. The service enforces every right; the checks here only decide what to offer.
class GuildState : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(quint64 rev READ rev NOTIFY changed)
    Q_PROPERTY(QString activeGuildId READ activeGuildIdText NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool createOpen READ createOpen NOTIFY changed)
    Q_PROPERTY(bool createJoin READ createJoin NOTIFY changed)
    Q_PROPERTY(bool membersSheetOpen READ membersSheetOpen NOTIFY changed)
    Q_PROPERTY(bool memberListVisible READ memberListVisible NOTIFY changed)
    Q_PROPERTY(QString settingsGuildId READ settingsGuildIdText NOTIFY changed)
    Q_PROPERTY(QString guildSettingsSection READ guildSettingsSection WRITE setSettingsSection NOTIFY changed)
    Q_PROPERTY(QString selectedRoleId READ selectedRoleIdText NOTIFY changed)
public:
    using SnapshotPtr = std::shared_ptr<model::GuildSnapshot>;

    GuildState(StateContext &ctx, ChatStore &chats, NavigationState &nav, ProfileLookup &lookup, OverlayState &overlays,
        QObject *parent = nullptr);

    void setBackend(GuildBackend *backend) { m_backend = backend; }
    GuildBackend *backend() const { return m_backend; }
    quint64 rev() const { return m_rev; }

    // Lists and lookups.
    QCoro::Task<> sync();
    QCoro::Task<> refreshGuild(QString guildId, bool notify = true);
    QCoro::Task<> onGuildEvent(QString guildId, QString event);
    const QList<model::Guild> &guilds() const { return m_guilds; }
    const model::Guild *guildById(const QString &id) const;
    // A copy: the record lives in a snapshot a reload may replace.
    std::optional<model::Chat> channelById(const QString &id) const;
    const model::Guild *guildOfChannel(const QString &channelId) const;
    SnapshotPtr snapshot(const QString &guildId) const { return m_snapshots.value(guildId); }
    SnapshotPtr activeSnapshot() const;
    QList<model::Guild> visibleGuilds() const;
    QList<model::Guild> archivedGuilds() const;
    Q_INVOKABLE int guildUnread(const QString &guildId) const;
    Q_INVOKABLE int guildMentions(const QString &guildId) const;

    // Navigation.
    QCoro::Task<> openGuild(QString guildId, bool enterChannel = true, bool requestMobile = true);
    Q_INVOKABLE void openGuildLater(const QString &guildId);
    Q_INVOKABLE void openChannel(const QString &channelId, bool requestMobile = true);
    Q_INVOKABLE void exitGuild();
    Q_INVOKABLE void toggleCatCollapsed(const QString &guildId, const QString &categoryId);
    Q_INVOKABLE bool isCollapsed(const QString &guildId, const QString &categoryId) const;
    Q_INVOKABLE void archiveGuild(const QString &guildId);
    Q_INVOKABLE void unarchiveGuild(const QString &guildId);
    const QSet<QString> &archivedIds() const { return m_archivedIds; }
    const QHash<QString, QSet<QString>> &collapsed() const { return m_collapsed; }
    const QHash<QString, QString> &lastChannels() const { return m_lastChannels; }
    const std::optional<QString> &activeGuildId() const { return m_activeGuildId; }
    QString activeGuildIdText() const { return m_activeGuildId.value_or(QString()); }
    const QString &returnChatId() const { return m_returnChatId; }
    bool navRestored() const { return m_navRestored; }
    bool loaded() const { return m_loaded; }

    // Overlay flags.
    Q_INVOKABLE void openCreate(bool join = false);
    Q_INVOKABLE void closeCreate();
    Q_INVOKABLE void openMembersSheet();
    Q_INVOKABLE void closeMembersSheet();
    Q_INVOKABLE void toggleMemberList();
    Q_INVOKABLE void openSettings(const QString &guildId);
    Q_INVOKABLE void closeSettings();
    Q_INVOKABLE void setSettingsSection(const QString &section);
    Q_INVOKABLE void selectRole(const QString &roleId);
    bool createOpen() const { return m_createOpen; }
    bool createJoin() const { return m_createJoin; }
    bool membersSheetOpen() const { return m_membersSheetOpen; }
    bool memberListVisible() const { return m_memberListVisible; }
    const std::optional<QString> &settingsGuildId() const { return m_settingsGuildId; }
    QString settingsGuildIdText() const { return m_settingsGuildId.value_or(QString()); }
    const QString &guildSettingsSection() const { return m_settingsSection; }
    const std::optional<QString> &selectedRoleId() const { return m_selectedRoleId; }
    QString selectedRoleIdText() const { return m_selectedRoleId.value_or(QString()); }

    // Permissions.
    Q_INVOKABLE qint64 myGuildPerms(const QString &guildId) const;
    Q_INVOKABLE bool canGuild(const QString &guildId, qint64 bit) const;
    Q_INVOKABLE bool canManage(const QString &guildId) const { return canGuild(guildId, guildbits::kManageChannels); }
    Q_INVOKABLE bool canManageRoles(const QString &guildId) const { return canGuild(guildId, guildbits::kManageRoles); }
    Q_INVOKABLE bool canManageGuild(const QString &guildId) const { return canGuild(guildId, guildbits::kManageGuild); }
    Q_INVOKABLE bool canInvite(const QString &guildId) const { return canGuild(guildId, guildbits::kCreateInvites); }
    Q_INVOKABLE bool isOwner(const QString &guildId) const;

    // Members and colours.
    QCoro::Task<QList<model::GuildMemberInfo>> members(QString guildId);
    std::optional<QColor> memberColor(const QString &guildId, const QStringList &roleIds) const;
    std::optional<QColor> memberColorCached(const QString &guildId, const QString &userId) const;
    const QHash<QString, QHash<QString, QStringList>> &memberRoles() const { return m_memberRoles; }
    // "#" and six hexadecimal digits give an opaque colour; anything else none.
    static std::optional<QColor> parseHex(const QString &text);

    // Reads that pass through.
    QCoro::Task<QList<model::GuildBan>> bans(QString guildId);
    QCoro::Task<QList<model::AuditEntry>> auditLog(QString guildId);
    QCoro::Task<std::optional<model::GuildInvitePreview>> previewSlug(QString slug);
    QCoro::Task<std::optional<model::InviteLink>> createInvite(QString guildId);

    // Creating, joining and changing.
    QCoro::Task<bool> createGuild(QString name, QString templateName);
    QCoro::Task<bool> joinBySlug(QString slug);
    QCoro::Task<std::optional<QString>> setUsername(QString guildId, QString username);
    QCoro::Task<bool> setGuildIcon(QString guildId, QByteArray bytes, QString ext);
    QCoro::Task<bool> updateGuildInfo(QString guildId, services::GuildChanges changes);
    QCoro::Task<bool> createChannel(QString guildId, QString name, QString kind, QString parentId);
    QCoro::Task<bool> createCategory(QString guildId, QString name);
    QCoro::Task<bool> deleteChannel(QString guildId, QString channelId);
    QCoro::Task<> reorderChannels(QString guildId, QString categoryId, QStringList channelIds);
    QCoro::Task<bool> createRole(QString guildId, QString name, qint64 perms);
    QCoro::Task<bool> updateRole(QString guildId, model::GuildRole role);
    QCoro::Task<bool> deleteRole(QString guildId, QString roleId);
    QCoro::Task<> banMember(QString guildId, QString userId);
    QCoro::Task<> kickMember(QString guildId, QString userId);
    QCoro::Task<> timeoutMember(QString guildId, QString userId, qint64 untilMs);
    QCoro::Task<> unbanMember(QString guildId, QString userId);
    QCoro::Task<bool> leaveGuild(QString guildId);
    QCoro::Task<bool> deleteGuild(QString guildId);
    // The guild menu's actions: started at once, their result is not looked at.
    Q_INVOKABLE void deleteGuildLater(const QString &guildId);
    Q_INVOKABLE void leaveGuildLater(const QString &guildId);

    // A live message of a guild channel: its unread and mention counts move unless the user is looking.
    void onChannelMessage(const QString &channelId, bool mentionsMe, bool mine);

    // Escape closes the create dialog, the settings screen and the members sheet in their ranks.
    bool overlayOpen(Overlay rank) const override;
    void closeOverlay(Overlay rank) override;

    // Sign-out: forgets the account's guild data (the stored keys stay); does not notify.
    void clear();
    void notify();

signals:
    void changed();
    // A snapshot of the guild of the open channel was stored: the chat panel reads the channel again.
    void activeChannelChanged();
    // The member roles of a guild were read with its member list (role colours of its writers).
    void memberRolesChanged(const QString &guildId);

private:
    using GuildWrite = std::function<QCoro::Task<services::VoidResult>(GuildBackend &)>;
    QCoro::Task<bool> mutateGuild(QString label, GuildWrite operation);
    void storeSnapshot(const QString &guildId, SnapshotPtr snapshot);
    void dropGuild(const QString &guildId);
    model::Chat *findChannel(const QString &channelId);
    QString navKey(const QString &suffix) const;
    void persistNav();
    void persistCollapsed();
    void persistArchived();
    void loadLastChannels();
    void loadCollapsed();
    void loadArchived();
    QCoro::Task<> restoreNav();

    StateContext &m_ctx;
    ChatStore &m_chats;
    NavigationState &m_nav;
    ProfileLookup &m_lookup;
    OverlayState &m_overlays;
    GuildBackend *m_backend = nullptr;
    quint64 m_rev = 0;

    QList<model::Guild> m_guilds;
    QSet<QString> m_archivedIds;
    QStringList m_archivedOrder; // the set in insertion order, for the stored list
    QStringList m_snapshotOrder;
    QHash<QString, SnapshotPtr> m_snapshots;
    std::optional<QString> m_activeGuildId;
    bool m_loaded = false;
    bool m_createOpen = false;
    bool m_createJoin = false;
    bool m_membersSheetOpen = false;
    std::optional<QString> m_settingsGuildId;
    QString m_settingsSection = QStringLiteral("roles");
    std::optional<QString> m_selectedRoleId;
    QHash<QString, QString> m_lastChannels;
    QHash<QString, QSet<QString>> m_collapsed;
    bool m_navRestored = false;
    QString m_returnChatId;
    bool m_memberListVisible = true;
    QHash<QString, QHash<QString, QStringList>> m_memberRoles;
    quint64 m_generation = 0; // raised by clear: answers for the previous account are dropped
};

} // namespace state
