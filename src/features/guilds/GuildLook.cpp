#include "features/guilds/GuildLook.h"

#include "features/guilds/GuildViewRules.h"
#include "l10n/L10n.h"
#include "state/chatlist/FolderState.h"
#include "state/guilds/GuildState.h"
#include "util/Identity.h"

namespace guilds {

GuildLook::GuildLook(QObject *parent)
    : QObject(parent)
{ }

QString GuildLook::initials(const QString &name)
{
    return util::displayFor(name).initials;
}

QString GuildLook::gradient(const QString &name)
{
    return util::displayFor(name).gradient;
}

QString GuildLook::badgeText(qint64 count)
{
    return guilds::badgeText(count);
}

QVariantList GuildLook::folderRows(state::AppState *app, quint64, quint64)
{
    QVariantList rows;
    if (!app)
        return rows;
    state::FolderState *folders = app->folders();
    for (const model::Folder &f : folders->folders())
        rows.append(
            QVariantMap{{QStringLiteral("id"), f.id}, {QStringLiteral("name"), state::FolderState::shownName(f)},
                {QStringLiteral("emoji"), f.emoji}, {QStringLiteral("unread"), folders->folderUnread(f.id)},
                {QStringLiteral("selected"), folders->selectedFolderId() == f.id}});
    return rows;
}

QVariantMap GuildLook::guildMenu(state::AppState *app, const QString &guildId, quint64)
{
    if (!app)
        return {};
    state::GuildState *g = app->guilds();
    const GuildMenu menu = guilds::guildMenu(g->canManageRoles(guildId), g->canManage(guildId), g->isOwner(guildId));
    const model::Guild *guild = g->guildById(guildId);
    return {{QStringLiteral("settings"), menu.settings}, {QStringLiteral("createItems"), menu.createItems},
        {QStringLiteral("deleteGuild"), menu.deleteGuild},
        {QStringLiteral("tag"), guild ? guild->username : QString()}};
}

QVariantList GuildLook::permissionRows(qint64 mask)
{
    QVariantList rows;
    for (const PermissionBit &p : permissionTable())
        rows.append(
            QVariantMap{{QStringLiteral("group"), l10n::tr(p.group)}, {QStringLiteral("title"), l10n::tr(p.title)},
                {QStringLiteral("hint"), p.hint.isEmpty() ? QString() : l10n::tr(p.hint)},
                {QStringLiteral("bit"), p.bit}, {QStringLiteral("on"), (mask & p.bit) != 0}});
    return rows;
}

qint64 GuildLook::toggledMask(qint64 mask, qint64 bit)
{
    return togglePermission(mask, bit);
}

} // namespace guilds
