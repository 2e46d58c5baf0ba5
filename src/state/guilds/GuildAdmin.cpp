// The administration side of GuildState: permission tests, members and name colours, creating and joining,
// channels, roles, moderation, leaving and deleting. Each successful change reloads the guild's snapshot.
#include "state/guilds/GuildState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/profiles/ProfileLookup.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

namespace state {

// The category is defined in GuildState.cpp; a second definition here would clash at link time.
Q_DECLARE_LOGGING_CATEGORY(lcGuilds)

// ---- permissions ----

qint64 GuildState::myGuildPerms(const QString &guildId) const
{
    // Without a snapshot only ownership is known: an owner gets -1, which has all bits set, anyone
    // else 0.
    const SnapshotPtr s = m_snapshots.value(guildId);
    if (!s) {
        const model::Guild *g = guildById(guildId);
        return g && g->iAmOwner ? qint64(-1) : qint64(0);
    }
    // The guild mask is the union of the channel masks, so channels with 1 and 4 give 5. A
    // snapshot without channels gives 0, for an owner too; canGuild therefore asks for ownership
    // before it looks at the mask.
    qint64 mask = 0;
    for (const model::Chat &c : s->channels)
        mask |= c.myPerms;
    return mask;
}

bool GuildState::isOwner(const QString &guildId) const
{
    const model::Guild *g = guildById(guildId);
    return g && g->iAmOwner;
}

bool GuildState::canGuild(const QString &guildId, qint64 bit) const
{
    if (isOwner(guildId))
        return true;
    const qint64 mask = myGuildPerms(guildId);
    // The administrator bit stands for any other bit, so callers need not test it themselves.
    return (mask & guildbits::kAdministrator) != 0 || (mask & bit) != 0;
}

// ---- members and colours ----

std::optional<QColor> GuildState::parseHex(const QString &text)
{
    // QColor's own parser also takes names such as "red" and short forms such as "#abc"; the
    // pattern lets only a hash sign with six hex digits through. Being static, it is built once.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return QColor(text);
}

std::optional<QColor> GuildState::memberColor(const QString &guildId, const QStringList &roleIds) const
{
    const SnapshotPtr s = m_snapshots.value(guildId);
    if (!s)
        return std::nullopt;
    // Finds the member's highest coloured role. With positions 5 (no colour), 3 and 2 (both
    // coloured) the role at 3 wins; on equal positions the earlier one in the list stays. The
    // pointer leads into the snapshot, which s keeps alive until the return.
    const model::GuildRole *best = nullptr;
    for (const model::GuildRole &r : s->roles) {
        // The role that carries the guild's own id never gives a colour, nor does one without a
        // colour.
        if (r.id == guildId || r.color.isEmpty() || !roleIds.contains(r.id))
            continue;
        if (!best || r.position > best->position)
            best = &r;
    }
    return best ? parseHex(best->color) : std::nullopt;
}

std::optional<QColor> GuildState::memberColorCached(const QString &guildId, const QString &userId) const
{
    // Reads only what members() has stored before. A user not listed yet has no roles here, hence
    // no colour, and no request is made.
    const QStringList roles = m_memberRoles.value(guildId).value(userId);
    if (roles.isEmpty())
        return std::nullopt;
    return memberColor(guildId, roles);
}

QCoro::Task<QList<model::GuildMemberInfo>> GuildState::members(QString guildId)
{
    if (!m_backend)
        co_return {};
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto listed = co_await m_backend->members(guildId);
    // The order of the tests matters: self must be checked before m_generation is read from an
    // object that may be gone. A raised generation means clear() ran during the wait, and the old
    // session's roles must not enter the new cache.
    if (!self || generation != m_generation || !listed.ok())
        co_return {};
    // The reference into m_memberRoles is finished with before the signal, whose slots may change
    // the map and leave it dangling.
    QHash<QString, QStringList> &cache = m_memberRoles[guildId];
    for (const model::GuildMemberInfo &m : *listed.value)
        cache.insert(m.userId, m.roleIds);
    emit memberRolesChanged(guildId);
    co_return *listed.value;
}

QCoro::Task<QList<model::GuildBan>> GuildState::bans(QString guildId)
{
    if (!m_backend)
        co_return {};
    // Only locals are touched after the wait, so no guard for the object is needed. The caller
    // gets the same empty list for a refusal as for a guild without bans.
    const auto listed = co_await m_backend->bans(guildId);
    co_return listed.ok() ? *listed.value : QList<model::GuildBan>();
}

QCoro::Task<QList<model::AuditEntry>> GuildState::auditLog(QString guildId)
{
    if (!m_backend)
        co_return {};
    // As with the bans, a failure reads as an empty list and the object is not used after the
    // wait.
    const auto listed = co_await m_backend->auditLog(guildId);
    co_return listed.ok() ? *listed.value : QList<model::AuditEntry>();
}

QCoro::Task<std::optional<model::GuildInvitePreview>> GuildState::previewSlug(QString slug)
{
    if (!m_backend)
        co_return std::nullopt;
    // Looks only: nothing is stored and the user joins nothing. None covers a failed request as
    // well as a missing backend.
    const auto preview = co_await m_backend->previewInvite(slug);
    if (!preview.ok())
        co_return std::nullopt;
    co_return *preview.value;
}

QCoro::Task<std::optional<model::InviteLink>> GuildState::createInvite(QString guildId)
{
    if (!m_backend)
        co_return std::nullopt;
    const auto link = co_await m_backend->createInvite(guildId);
    if (!link.ok())
        co_return std::nullopt;
    co_return *link.value;
}

// ---- creating and joining ----

QCoro::Task<bool> GuildState::createGuild(QString name, QString templateName)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto created = co_await m_backend->createGuild(name, templateName);
    if (!self)
        co_return false;
    if (!created.ok()) {
        // A refusal with the service's own words is shown as written.
        if (created.code != services::kNoGrpcCode && created.code != 14 && !created.message.isEmpty()
            && !created.isClosed())
            m_ctx.showToast(created.message);
        co_return false;
    }
    // A reference into created, which lives in the coroutine frame and so stays valid over the
    // waits below. The stored snapshot is a copy of its own.
    const model::GuildSnapshot &snap = *created.value;
    const QString id = snap.guild.id;
    // Snapshot and list entry must be in place before openGuild: it then finds the snapshot and
    // needs no second request.
    storeSnapshot(id, std::make_shared<model::GuildSnapshot>(snap));
    // A sync that ran during the wait may have listed the new guild already; the test keeps it
    // from appearing twice.
    if (!guildById(id))
        m_guilds.append(snap.guild);
    m_createOpen = false;
    m_createJoin = false;
    co_await openGuild(id, true, false);
    // The guild exists at the service by now, so the answer is true even if this object went away
    // while it opened.
    if (!self)
        co_return true;
    m_lookup.requestMobileServersTab();
    co_return true;
}

QCoro::Task<bool> GuildState::joinBySlug(QString slug)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto joined = co_await m_backend->joinBySlug(slug);
    // Unlike createGuild, a refusal shows no toast; the caller only gets false.
    if (!self || !joined.ok())
        co_return false;
    const model::GuildSnapshot &snap = *joined.value;
    const QString id = snap.guild.id;
    storeSnapshot(id, std::make_shared<model::GuildSnapshot>(snap));
    // The user may already be in the guild, or a sync may have listed it. Its entry is then
    // replaced in place, which keeps its spot in the list; only an unlisted guild is appended.
    bool replaced = false;
    for (model::Guild &g : m_guilds) {
        if (g.id == id) {
            g = snap.guild;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_guilds.append(snap.guild);
    m_createOpen = false;
    m_createJoin = false;
    co_await openGuild(id, true, false);
    if (self)
        m_lookup.requestMobileServersTab();
    co_return true;
}

// ---- changing a guild ----

QCoro::Task<std::optional<QString>> GuildState::setUsername(QString guildId, QString username)
{
    if (!m_backend)
        co_return std::nullopt;
    QPointer self(this);
    const auto result = co_await m_backend->setGuildUsername(guildId, username);
    // A refusal is returned as a word for the caller to show: code 6 gives "taken", 3 gives
    // "invalid", anything else "error". This needs only the local result, so it works without the
    // object.
    if (!result.ok()) {
        if (result.code == 6)
            co_return QStringLiteral("taken");
        if (result.code == 3)
            co_return QStringLiteral("invalid");
        co_return QStringLiteral("error");
    }
    if (self)
        co_await refreshGuild(guildId);
    co_return std::nullopt;
}

QCoro::Task<bool> GuildState::updateGuildInfo(QString guildId, services::GuildChanges changes)
{
    // The empty GuildWrite makes mutateGuild take its offline path, so the user sees the same
    // toast as for a refused save.
    if (!m_backend)
        co_return co_await mutateGuild(QStringLiteral("updateGuild"), GuildWrite());
    QPointer self(this);
    const auto updated = co_await m_backend->updateGuild(guildId, changes);
    if (!self)
        co_return false;
    if (!updated.ok()) {
        qCWarning(lcGuilds).noquote().nospace() << "[GuildState] updateGuild failed: " << updated.message;
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
        co_return false;
    }
    // The list and the snapshot take the new values from the service's answer, not from changes.
    // The result stays true even if this reload fails, because the save itself went through.
    co_await refreshGuild(guildId);
    co_return true;
}

QCoro::Task<bool> GuildState::setGuildIcon(QString guildId, QByteArray bytes, QString ext)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    // Two requests in a row: the bytes go up first, and the address that comes back is then
    // written into the guild.
    const auto url = co_await m_backend->uploadBytes(bytes, ext);
    if (!self || !url.ok())
        co_return false;
    // Looked up only after the upload, because a reload during the wait can replace the list that
    // g points into. For the same reason g is not used after the next wait.
    const model::Guild *g = guildById(guildId);
    if (!g)
        co_return false;
    // The update carries the current values of the other fields next to the new address. The list
    // is positional: the address stands fourth, between description and name.
    services::GuildChanges changes{g->accent, g->bannerUrl, g->description, *url.value, g->name, g->systemChannelId};
    const auto updated = co_await m_backend->updateGuild(guildId, changes);
    if (!self || !updated.ok())
        co_return false;
    co_await refreshGuild(guildId);
    co_return true;
}

QCoro::Task<bool> GuildState::createChannel(QString guildId, QString name, QString kind, QString parentId)
{
    // A name of blanks alone is refused here without a request; other names are sent without the
    // blanks around them.
    if (!m_backend || name.trimmed().isEmpty())
        co_return false;
    QPointer self(this);
    const auto created = co_await m_backend->createChannel(guildId, name.trimmed(), kind, parentId);
    if (!self || !created.ok())
        co_return false;
    // Nothing is added by hand: the new channel appears with the reloaded snapshot, and only if
    // that load succeeds.
    co_await refreshGuild(guildId);
    co_return true;
}

QCoro::Task<bool> GuildState::createCategory(QString guildId, QString name)
{
    if (!m_backend || name.trimmed().isEmpty())
        co_return false;
    QPointer self(this);
    const auto created = co_await m_backend->createCategory(guildId, name.trimmed());
    if (!self || !created.ok())
        co_return false;
    co_await refreshGuild(guildId);
    co_return true;
}

QCoro::Task<bool> GuildState::deleteChannel(QString guildId, QString channelId)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto done = co_await m_backend->deleteChannel(guildId, channelId);
    if (!self || !done.ok())
        co_return false;
    // The channel leaves the screen with this reload, so until then it is still found by
    // findChannel.
    co_await refreshGuild(guildId);
    co_return true;
}

QCoro::Task<> GuildState::reorderChannels(QString guildId, QString categoryId, QStringList channelIds)
{
    if (!m_snapshots.contains(guildId))
        co_return;
    std::vector<services::ChannelMove> moves;
    // The index becomes the position, so the ids c, a, b get 0, 1, 2. The snapshot's channels are
    // edited in place but keep their order in the list; an id not found there is still sent.
    for (int i = 0; i < channelIds.size(); ++i) {
        if (model::Chat *c = findChannel(channelIds[i]))
            c->position = i;
        services::ChannelMove move;
        move.channelId = channelIds[i];
        // Without a category parentId stays unset in the move.
        if (!categoryId.isEmpty())
            move.parentId = categoryId;
        move.position = i;
        moves.push_back(move);
    }
    // Announced before the request goes out, so the new positions show without waiting for the
    // service.
    notify();
    const GuildWrite write = [guildId, moves](GuildBackend &b) { return b.reorderChannels(guildId, moves); };
    co_await mutateGuild(QStringLiteral("reorderChannels"), write);
}

// ---- roles ----

QCoro::Task<bool> GuildState::createRole(QString guildId, QString name, qint64 perms)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto created = co_await m_backend->createRole(guildId, name, QString(), perms);
    if (!self || !created.ok())
        co_return false;
    co_await refreshGuild(guildId);
    // Selected only after the reload, when a successful load has brought the role into the
    // snapshot. selectRole also notifies.
    if (self)
        selectRole(created.value->id);
    co_return true;
}

QCoro::Task<bool> GuildState::updateRole(QString guildId, model::GuildRole role)
{
    QPointer self(this);
    // The new values show at once; the snapshot object is remembered, so a reload that lands in between
    // keeps its fresh roles.
    const SnapshotPtr snap = m_snapshots.value(guildId);
    // The replaced role and its index are kept for the rollback. They stay unset when the guild
    // has no snapshot or the role is not in it; the request is sent all the same.
    std::optional<model::GuildRole> old;
    int index = -1;
    if (snap) {
        for (int i = 0; i < snap->roles.size(); ++i) {
            if (snap->roles[i].id == role.id) {
                old = snap->roles[i];
                index = i;
                snap->roles[i] = role;
                notify();
                break;
            }
        }
    }
    bool ok = false;
    if (m_backend) {
        // Named first: g++ 12 destroys the members of a braced temporary inside co_await twice.
        services::RoleChanges changes{role.color, role.hoist, role.mentionable, role.name, role.perms};
        const auto updated = co_await m_backend->updateRole(guildId, role.id, std::move(changes));
        ok = updated.ok();
    }
    // Without the object there is nothing to roll back for, so the bare outcome is returned.
    if (!self)
        co_return ok;
    if (!ok) {
        // A set old implies a snapshot, so snap is not null here. The index is checked again in
        // case the role list became shorter during the wait. A missing backend takes this path too
        // and undoes the edit.
        if (old && index < snap->roles.size())
            snap->roles[index] = *old;
        notify();
        // The service's own values replace whatever overlapping edits left on screen.
        co_await refreshGuild(guildId);
        co_return false;
    }
    co_await refreshGuild(guildId);
    co_return true;
}

QCoro::Task<bool> GuildState::deleteRole(QString guildId, QString roleId)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto done = co_await m_backend->deleteRole(guildId, roleId);
    if (!self || !done.ok())
        co_return false;
    // The selection must not outlive its role. With nothing selected the comparison is false.
    if (m_selectedRoleId == roleId)
        m_selectedRoleId.reset();
    co_await refreshGuild(guildId);
    co_return true;
}

// ---- moderation ----

QCoro::Task<bool> GuildState::mutateGuild(QString label, GuildWrite operation)
{
    // Common path for writes that return no value: runs the operation, logs and toasts a failure,
    // and hands back whether it worked. Reloading is left to the caller.
    QPointer self(this);
    services::VoidResult result;
    // Without a service client nothing was saved, and the user is told so.
    if (!m_backend || !operation)
        result = services::VoidResult::failure(services::Status::Offline, QStringLiteral("no server client"));
    else
        result = co_await operation(*m_backend);
    if (result.ok())
        co_return true;
    qCWarning(lcGuilds).noquote().nospace() << "[GuildState] " << label << " failed: " << result.message;
    // The log line above uses only locals and is written in any case; the toast goes through m_ctx
    // and needs the living object.
    if (self)
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
    co_return false;
}

QCoro::Task<> GuildState::banMember(QString guildId, QString userId)
{
    QPointer self(this);
    const GuildWrite write = [guildId, userId](GuildBackend &b) { return b.banMember(guildId, userId); };
    // mutateGuild has already told the user of a failure, so only success is left to handle, by a
    // reload.
    const bool ok = co_await mutateGuild(QStringLiteral("banGuildMember"), write);
    if (ok && self)
        co_await refreshGuild(guildId);
}

QCoro::Task<> GuildState::kickMember(QString guildId, QString userId)
{
    QPointer self(this);
    const GuildWrite write = [guildId, userId](GuildBackend &b) { return b.kickMember(guildId, userId); };
    const bool ok = co_await mutateGuild(QStringLiteral("kickGuildMember"), write);
    if (ok && self)
        co_await refreshGuild(guildId);
}

QCoro::Task<> GuildState::timeoutMember(QString guildId, QString userId, qint64 untilMs)
{
    QPointer self(this);
    // untilMs is passed on as it came; its range is not checked here.
    const GuildWrite write
        = [guildId, userId, untilMs](GuildBackend &b) { return b.timeoutMember(guildId, userId, untilMs); };
    const bool ok = co_await mutateGuild(QStringLiteral("timeoutMember"), write);
    if (ok && self)
        co_await refreshGuild(guildId);
}

QCoro::Task<> GuildState::unbanMember(QString guildId, QString userId)
{
    const GuildWrite write = [guildId, userId](GuildBackend &b) { return b.unbanMember(guildId, userId); };
    // The outcome is dropped because mutateGuild reports failures itself. Unlike the ban, no
    // reload follows.
    co_await mutateGuild(QStringLiteral("unbanGuildMember"), write);
}

QCoro::Task<bool> GuildState::leaveGuild(QString guildId)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto done = co_await m_backend->leaveGuild(guildId);
    if (!self || !done.ok())
        co_return false;
    // The guild is removed by hand, since a reload would ask for a guild the user is no longer in.
    // dropGuild stays silent, hence the notify. If a "left" event comes as well, the second
    // removal finds nothing.
    dropGuild(guildId);
    notify();
    co_return true;
}

QCoro::Task<bool> GuildState::deleteGuild(QString guildId)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    const auto done = co_await m_backend->deleteGuild(guildId);
    if (!self || !done.ok())
        co_return false;
    // As on leaving, the local copy goes only after the service has agreed; a refusal leaves the
    // guild listed and returns false.
    dropGuild(guildId);
    notify();
    co_return true;
}

void GuildState::deleteGuildLater(const QString &guildId)
{
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension.
    detach(
        [](QPointer<GuildState> self, QString id) -> QCoro::Task<> {
            if (self)
                co_await self->deleteGuild(id);
        }(this, guildId),
        QStringLiteral("GuildState"));
}

void GuildState::leaveGuildLater(const QString &guildId)
{
    // Pointer and id are parameters here for the same reason as in deleteGuildLater: the coroutine
    // outlives the lambda object.
    detach(
        [](QPointer<GuildState> self, QString id) -> QCoro::Task<> {
            if (self)
                co_await self->leaveGuild(id);
        }(this, guildId),
        QStringLiteral("GuildState"));
}

} // namespace state
