#include "features/guilds/GuildSettingsModel.h"

#include "features/guilds/GuildViewRules.h"
#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/guilds/GuildState.h"

#include <algorithm>
#include <utility>

namespace guilds {

AuditSentence auditSentence(const model::AuditEntry &entry)
{
    static const QHash<QString, QString> verbs = {
        {QStringLiteral("kick"), QStringLiteral("кикнул(а)")},
        {QStringLiteral("ban"), QStringLiteral("забанил(а)")},
        {QStringLiteral("unban"), QStringLiteral("разбанил(а)")},
        {QStringLiteral("timeout"), QStringLiteral("выдал(а) тайм-аут")},
        {QStringLiteral("timeout_lift"), QStringLiteral("снял(а) тайм-аут")},
    };
    AuditSentence s;
    s.actor = entry.actor;
    s.verb = l10n::tr(verbs.value(entry.action, entry.action));
    s.target = entry.target;
    if (!entry.detail.isEmpty())
        s.detail = QStringLiteral("  · ") + entry.detail;
    return s;
}

QString normalisedTag(const QString &typed)
{
    QString tag = typed.trimmed();
    if (tag.startsWith(u'@'))
        tag.remove(0, 1);
    return tag;
}

bool validGuildTag(const QString &tag)
{
    if (tag.isEmpty())
        return true;
    if (tag.size() < 5 || tag.size() > kGuildTagMax)
        return false;
    return std::all_of(tag.cbegin(), tag.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

GuildSettingsModel::GuildSettingsModel(QObject *parent)
    : QObject(parent)
{ }

void GuildSettingsModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    if (m_app)
        disconnect(m_app->guilds(), nullptr, this, nullptr);
    m_app = app;
    if (m_app) {
        connect(m_app->guilds(), &state::GuildState::changed, this, [this] {
            updateGuildTag();
            emit changed();
            const QString key = guildId() + u'|' + section();
            if (key != m_loadedFor)
                state::detach(loadList(), QStringLiteral("GuildSettings"));
        });
        state::detach(loadList(), QStringLiteral("GuildSettings"));
    }
    updateGuildTag();
    emit changed();
}

QString GuildSettingsModel::guildId() const
{
    return m_app ? m_app->guilds()->settingsGuildIdText() : QString();
}

QString GuildSettingsModel::guildName() const
{
    const model::Guild *g = m_app ? m_app->guilds()->guildById(guildId()) : nullptr;
    return g ? g->name : QString();
}

void GuildSettingsModel::updateGuildTag()
{
    const model::Guild *g = m_app ? m_app->guilds()->guildById(guildId()) : nullptr;
    const QString tag = g ? normalisedTag(g->username) : QString();
    if (tag == m_guildTag)
        return;
    m_guildTag = tag;
    m_typedTag.reset(); // the field shows the stored tag again
    emit guildTagChanged();
}

QString GuildSettingsModel::section() const
{
    return m_app ? m_app->guilds()->guildSettingsSection() : QStringLiteral("roles");
}

bool GuildSettingsModel::canManageGuild() const
{
    return m_app && m_app->guilds()->canManageGuild(guildId());
}

bool GuildSettingsModel::canManageRoles() const
{
    return m_app && m_app->guilds()->canManageRoles(guildId());
}

bool GuildSettingsModel::showBans() const
{
    return m_app && m_app->guilds()->canGuild(guildId(), state::guildbits::kBanMembers);
}

bool GuildSettingsModel::showAudit() const
{
    return m_app && m_app->guilds()->canGuild(guildId(), state::guildbits::kViewAuditLog);
}

bool GuildSettingsModel::owner() const
{
    return m_app && m_app->guilds()->isOwner(guildId());
}

QVariantList GuildSettingsModel::roles() const
{
    QVariantList out;
    const auto snap = m_app ? m_app->guilds()->snapshot(guildId()) : nullptr;
    if (!snap)
        return out;
    QList<model::GuildRole> sorted = snap->roles;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const model::GuildRole &a, const model::GuildRole &b) { return a.position > b.position; });
    const QString selected = m_app->guilds()->selectedRoleIdText();
    for (const model::GuildRole &r : sorted) {
        const auto color = state::GuildState::parseHex(r.color);
        out.append(QVariantMap{{QStringLiteral("id"), r.id},
            {QStringLiteral("name"), r.id == snap->guild.id ? QStringLiteral("@everyone") : r.name},
            {QStringLiteral("color"), color ? QVariant(*color) : QVariant()},
            {QStringLiteral("hasColor"), !r.color.isEmpty()}, {QStringLiteral("selected"), r.id == selected}});
    }
    return out;
}

std::optional<model::GuildRole> GuildSettingsModel::role() const
{
    if (!m_app)
        return std::nullopt;
    const auto &selected = m_app->guilds()->selectedRoleId();
    const auto snap = m_app->guilds()->snapshot(guildId());
    if (!selected || !snap)
        return std::nullopt;
    for (const model::GuildRole &r : snap->roles)
        if (r.id == *selected)
            return r;
    // A selected role that is gone: the highest role, or a stand-in everyone role.
    if (!snap->roles.isEmpty())
        return *std::max_element(snap->roles.cbegin(), snap->roles.cend(),
            [](const model::GuildRole &a, const model::GuildRole &b) { return a.position < b.position; });
    model::GuildRole everyone;
    everyone.id = everyone.guildId = guildId();
    everyone.name = QStringLiteral("@everyone");
    return everyone;
}

QVariantMap GuildSettingsModel::selectedRole() const
{
    const auto r = role();
    if (!r)
        return {};
    const bool everyone = r->id == guildId();
    const auto color = state::GuildState::parseHex(r->color);
    return {{QStringLiteral("id"), r->id}, {QStringLiteral("name"), everyone ? QStringLiteral("@everyone") : r->name},
        {QStringLiteral("everyone"), everyone}, {QStringLiteral("colorText"), r->color},
        {QStringLiteral("color"), color ? QVariant(*color) : QVariant()}, {QStringLiteral("perms"), r->perms}};
}

QVariantList GuildSettingsModel::permissionRows() const
{
    const auto r = role();
    QVariantList rows;
    QString group;
    for (const PermissionBit &p : permissionTable()) {
        rows.append(QVariantMap{{QStringLiteral("group"), p.group == group ? QString() : l10n::tr(p.group)},
            {QStringLiteral("title"), l10n::tr(p.title)},
            {QStringLiteral("hint"), p.hint.isEmpty() ? QString() : l10n::tr(p.hint)}, {QStringLiteral("bit"), p.bit},
            {QStringLiteral("on"), r && (r->perms & p.bit) != 0}});
        group = p.group;
    }
    return rows;
}

QVariantList GuildSettingsModel::bans() const
{
    QVariantList out;
    for (const model::GuildBan &b : m_bans)
        out.append(QVariantMap{{QStringLiteral("userId"), b.userId}, {QStringLiteral("name"), b.name},
            {QStringLiteral("avatarUrl"), b.avatarUrl}, {QStringLiteral("reason"), b.reason}});
    return out;
}

QVariantList GuildSettingsModel::audit() const
{
    QVariantList out;
    for (const model::AuditEntry &e : m_audit) {
        const AuditSentence s = auditSentence(e);
        out.append(QVariantMap{{QStringLiteral("actor"), s.actor}, {QStringLiteral("verb"), s.verb},
            {QStringLiteral("target"), s.target}, {QStringLiteral("detail"), s.detail}});
    }
    return out;
}

QStringList GuildSettingsModel::colorChoices()
{
    return {QString(), QStringLiteral("#8B77F0"), QStringLiteral("#5B8DEF"), QStringLiteral("#38B6D3"),
        QStringLiteral("#3BA55D"), QStringLiteral("#C9A227"), QStringLiteral("#E07B39"), QStringLiteral("#D95757"),
        QStringLiteral("#D65C9E")};
}

void GuildSettingsModel::setSection(const QString &section)
{
    // Another section leaves the tag field as a press elsewhere does: its change is saved.
    if (tagPending())
        saveTag(*m_typedTag);
    if (m_app)
        m_app->guilds()->setSettingsSection(section);
}

void GuildSettingsModel::selectRole(const QString &roleId)
{
    if (m_app)
        m_app->guilds()->selectRole(roleId);
}

void GuildSettingsModel::createRole()
{
    state::detach(createRoleNow(), QStringLiteral("GuildSettings"));
}

QCoro::Task<> GuildSettingsModel::createRoleNow()
{
    if (!m_app || !canManageRoles())
        co_return;
    co_await m_app->guilds()->createRole(guildId(), l10n::tr(QStringLiteral("Новая роль")), kNewRoleMask);
}

void GuildSettingsModel::updateRole(const model::GuildRole &role)
{
    if (m_app)
        state::detach(
            [](QPointer<state::AppState> app, QString guildId, model::GuildRole r) -> QCoro::Task<> {
                if (app)
                    co_await app->guilds()->updateRole(guildId, r);
            }(m_app, guildId(), role),
            QStringLiteral("GuildSettings"));
}

void GuildSettingsModel::renameRole(const QString &text)
{
    auto r = role();
    const QString name = text.trimmed();
    if (!r || !canManageRoles() || name.isEmpty() || name == r->name || r->id == guildId())
        return;
    r->name = name;
    updateRole(*r);
}

void GuildSettingsModel::setRoleColor(const QString &color)
{
    auto r = role();
    if (!r || !canManageRoles() || r->id == guildId())
        return;
    r->color = color;
    updateRole(*r);
}

void GuildSettingsModel::togglePermission(qint64 bit)
{
    auto r = role();
    if (!r || !canManageRoles())
        return;
    r->perms = guilds::togglePermission(r->perms, bit);
    updateRole(*r);
}

void GuildSettingsModel::deleteRole()
{
    const auto r = role();
    if (!r || !m_app || !canManageRoles() || r->id == guildId())
        return;
    state::detach(
        [](QPointer<state::AppState> app, QString guildId, QString roleId) -> QCoro::Task<> {
            if (app)
                co_await app->guilds()->deleteRole(guildId, roleId);
        }(m_app, guildId(), r->id),
        QStringLiteral("GuildSettings"));
    m_app->guilds()->selectRole(QString());
}

void GuildSettingsModel::saveTag(const QString &typed)
{
    state::detach(saveTagNow(typed), QStringLiteral("GuildSettings"));
}

void GuildSettingsModel::tagEdited(const QString &typed)
{
    m_typedTag = typed;
    if (m_tagError.isEmpty() || m_tagSaving || !validGuildTag(normalisedTag(typed)))
        return;
    m_tagError.clear();
    emit tagChanged();
}

QCoro::Task<> GuildSettingsModel::saveTagNow(QString typed)
{
    const model::Guild *g = m_app ? m_app->guilds()->guildById(guildId()) : nullptr;
    if (!g || m_tagSaving)
        co_return;
    const QString tag = normalisedTag(typed);
    if (tag == normalisedTag(g->username))
        co_return;
    QPointer self(this);
    m_tagSaving = true;
    m_tagError.clear();
    emit tagChanged();
    const auto word = co_await m_app->guilds()->setUsername(guildId(), tag);
    if (!self)
        co_return;
    m_tagSaving = false;
    m_refusedTag = word ? tag : QString();
    if (!word)
        m_tagError.clear();
    else if (*word == QLatin1String("taken"))
        m_tagError = l10n::tr(QStringLiteral("Имя уже занято"));
    else if (*word == QLatin1String("invalid"))
        m_tagError = l10n::tr(QStringLiteral("Недопустимый тег"));
    else
        m_tagError = l10n::tr(QStringLiteral("Не удалось обновить"));
    emit tagChanged();
    if (std::exchange(m_closeWhenSaved, false) && m_tagError.isEmpty())
        close();
}

QCoro::Task<> GuildSettingsModel::loadList()
{
    if (!m_app)
        co_return;
    const QString id = guildId();
    const QString sec = section();
    const QString key = id + u'|' + sec;
    const bool fresh = key != m_loadedFor;
    m_loadedFor = key;
    const quint64 seq = ++m_listSeq;
    if (fresh) {
        m_listLoading = true;
        m_bans.clear();
        m_audit.clear();
        emit listsChanged();
    }
    if (id.isEmpty() || (sec != QLatin1String("bans") && sec != QLatin1String("audit")))
        co_return;
    QPointer self(this);
    QPointer<state::AppState> app = m_app;
    if (sec == QLatin1String("bans")) {
        const auto list = co_await app->guilds()->bans(id);
        if (!self || seq != m_listSeq)
            co_return;
        m_bans = list;
    } else {
        const auto list = co_await app->guilds()->auditLog(id);
        if (!self || seq != m_listSeq)
            co_return;
        m_audit = list;
    }
    m_listLoading = false;
    emit listsChanged();
}

void GuildSettingsModel::unban(const QString &userId)
{
    if (!m_app)
        return;
    state::detach(
        [](QPointer<GuildSettingsModel> self, QPointer<state::AppState> app, QString guildId,
            QString userId) -> QCoro::Task<> {
            if (app)
                co_await app->guilds()->unbanMember(guildId, userId);
            if (self)
                co_await self->loadList();
        }(this, m_app, guildId(), userId),
        QStringLiteral("GuildSettings"));
}

void GuildSettingsModel::deleteGuild()
{
    if (!m_app)
        return;
    m_app->guilds()->deleteGuildLater(guildId());
    m_app->guilds()->closeSettings();
}

bool GuildSettingsModel::tagPending() const
{
    return m_typedTag && canManageGuild() && normalisedTag(*m_typedTag) != m_guildTag;
}

void GuildSettingsModel::close()
{
    // A save under way (Enter just pressed) ends first: its refusal is the one to show.
    if (m_tagSaving) {
        m_closeWhenSaved = true;
        return;
    }
    state::detach(closeNow(), QStringLiteral("GuildSettings"));
}

QCoro::Task<> GuildSettingsModel::closeNow()
{
    QPointer self(this);
    if (tagPending() && (m_tagError.isEmpty() || normalisedTag(*m_typedTag) != m_refusedTag)) {
        co_await saveTagNow(*m_typedTag);
        if (!self)
            co_return;
        if (!m_tagError.isEmpty())
            co_return; // open, the refusal under the field
    }
    if (m_app)
        m_app->guilds()->closeSettings();
}

} // namespace guilds
