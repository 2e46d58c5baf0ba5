/*
 * Holds the user's guilds with a snapshot of channels and roles for each loaded one, and moves the
 * user between guilds, channels and ordinary chats. sync lists the guilds, loads them through
 * refreshGuild and, on its first success, restores the saved navigation; events and messages then
 * update the same state. Changes are announced through notify. clear raises m_generation, which
 * sync and refreshGuild compare after waiting, so answers from an earlier session are dropped.
 * Last channels, collapsed categories and archived guilds are saved as JSON under keys with the
 * user's id.
 */
#include "state/guilds/GuildState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "state/stores/ChatStore.h"
#include "state/stores/OverlayState.h"
#include "storage/PrefsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

#include <qcoro/qcorotask.h>

namespace state {

Q_LOGGING_CATEGORY(lcGuilds, "app.state.guilds")

namespace {

const QLatin1String kGuildText("guild_text");

} // namespace

GuildState::GuildState(StateContext &ctx, ChatStore &chats, NavigationState &nav, ProfileLookup &lookup,
    OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_nav(nav)
    , m_lookup(lookup)
    , m_overlays(overlays)
{
    // The ranks registered here are the ones overlayOpen and closeOverlay handle; a further
    // overlay needs an entry in all three places.
    for (Overlay rank : {Overlay::GuildCreate, Overlay::GuildSettings, Overlay::GuildMembersSheet})
        m_overlays.addOverlay(rank, this);
}

bool GuildState::overlayOpen(Overlay rank) const
{
    switch (rank) {
    case Overlay::GuildCreate:
        return m_createOpen;
    case Overlay::GuildSettings:
        return m_settingsGuildId.has_value();
    case Overlay::GuildMembersSheet:
        return m_membersSheetOpen;
    default:
        return false;
    }
}

// Ranks that belong to others are ignored. The close methods announce the change themselves, so
// nothing is emitted here.
void GuildState::closeOverlay(Overlay rank)
{
    if (rank == Overlay::GuildCreate)
        closeCreate();
    else if (rank == Overlay::GuildSettings)
        closeSettings();
    else if (rank == Overlay::GuildMembersSheet)
        closeMembersSheet();
}

// The revision goes up before the signal, so a slot that reads it already sees the new number.
void GuildState::notify()
{
    ++m_rev;
    emit changed();
}

// ---- lists and lookups ----

QCoro::Task<> GuildState::sync()
{
    QPointer self(this);
    const quint64 generation = m_generation;
    // Signed out or without a backend, the empty list is the final answer, so it counts as loaded.
    // Archive, collapsed categories and last channels are not touched.
    if (!m_backend || !m_ctx.signedIn()) {
        m_guilds.clear();
        m_snapshots.clear();
        m_snapshotOrder.clear();
        m_activeGuildId.reset();
        m_loaded = true;
        notify();
        co_return;
    }
    const auto listed = co_await m_backend->fetchGuilds();
    if (!self || generation != m_generation)
        co_return;
    if (!listed.ok()) {
        // The service not reached (or refusing) says nothing about the guilds: what was listed stays.
        if (!m_loaded) {
            m_loaded = true;
            notify();
        }
        co_return;
    }
    m_guilds = *listed.value;
    // The active guild may be missing from the new list; it is then no longer active.
    if (m_activeGuildId && !guildById(*m_activeGuildId))
        m_activeGuildId.reset();
    // A QCoro task starts when it is called, so the loads run side by side and the second loop
    // only waits for them. They are told not to notify: one notify below covers all of them.
    std::vector<QCoro::Task<>> loads;
    for (const model::Guild &g : std::as_const(m_guilds))
        loads.push_back(refreshGuild(g.id, false));
    for (auto &load : loads)
        co_await std::move(load);
    if (!self || generation != m_generation)
        co_return;
    m_loaded = true;
    notify();
    // Only the first successful sync restores the saved navigation; later ones keep where the user
    // is and reload the active guild.
    if (m_navRestored) {
        if (m_activeGuildId)
            co_await refreshGuild(*m_activeGuildId);
        co_return;
    }
    // Set before the wait, so a sync that starts while the restore is running does not restore a
    // second time.
    m_navRestored = true;
    co_await restoreNav();
}

QCoro::Task<> GuildState::refreshGuild(QString guildId, bool notifyAfter)
{
    if (!m_backend || guildId.isEmpty())
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto loaded = co_await m_backend->getGuild(guildId);
    // On failure the old snapshot stays and nothing is announced. The object is tested before its
    // generation is read.
    if (!self || generation != m_generation || !loaded.ok())
        co_return;
    auto fresh = std::make_shared<model::GuildSnapshot>(*loaded.value);
    // A channel the user has read stays read when nothing new arrived in it, or while the user looks at it.
    if (const SnapshotPtr old = m_snapshots.value(guildId)) {
        // Maps channel ids to the old entries. The pointers lead into the old snapshot, which the
        // variable old keeps alive for the whole loop.
        QHash<QString, const model::Chat *> before;
        for (const model::Chat &c : std::as_const(old->channels))
            before.insert(c.id, &c);
        for (model::Chat &c : fresh->channels) {
            const model::Chat *prev = before.value(c.id);
            if (!prev)
                continue;
            // With 0 unread and time 1000 before, a fresh entry with 3 unread and time 1000 goes
            // back to 0; with time 1005 something new came in and the 3 stays. For the chat being
            // viewed the time does not matter.
            if ((prev->unread == 0 && prev->timeUnix == c.timeUnix) || m_chats.isViewingChat(c.id))
                c.unread = 0;
        }
    }
    storeSnapshot(guildId, fresh);
    // A listed guild is replaced in place and keeps its spot. One not listed yet is appended, so a
    // reload can also add a guild.
    int at = -1;
    for (int i = 0; i < m_guilds.size(); ++i) {
        if (m_guilds[i].id == guildId) {
            at = i;
            break;
        }
    }
    if (at >= 0)
        m_guilds[at] = fresh->guild;
    else
        m_guilds.append(fresh->guild);
    if (notifyAfter)
        notify();
}

// Only a guild's first snapshot adds to m_snapshotOrder, so the order and the map hold the same
// ids and channel searches go through the guilds in a steady order.
void GuildState::storeSnapshot(const QString &guildId, SnapshotPtr snapshot)
{
    if (!m_snapshots.contains(guildId))
        m_snapshotOrder.append(guildId);
    m_snapshots.insert(guildId, std::move(snapshot));
    // Must follow the insert, because channelById reads the stored snapshots: the lookup and the
    // signal's listeners then get the new data of the open channel.
    const QString active = m_chats.active();
    if (active.startsWith(QLatin1String("gch_"))) {
        if (const auto ch = channelById(active); ch && ch->guildId == guildId)
            emit activeChannelChanged();
    }
}

QCoro::Task<> GuildState::onGuildEvent(QString guildId, QString event)
{
    if (event == QLatin1String("deleted") || event == QLatin1String("left")) {
        dropGuild(guildId);
        notify();
        co_return;
    }
    // The event carries only an id, so a new guild is fetched by listing everything again. Other
    // events than these three reload just the one guild.
    if (event == QLatin1String("created")) {
        co_await sync();
        co_return;
    }
    co_await refreshGuild(guildId);
}

// Removes the guild without announcing it; callers follow with notify. Pointers got from guildById
// do not survive this.
void GuildState::dropGuild(const QString &guildId)
{
    m_snapshots.remove(guildId);
    m_snapshotOrder.removeAll(guildId);
    m_guilds.removeIf([&](const model::Guild &g) { return g.id == guildId; });
    // The members sheet closes only with the active guild. When no guild is active the comparison
    // is false.
    if (m_activeGuildId == guildId) {
        m_activeGuildId.reset();
        m_membersSheetOpen = false;
    }
}

// The pointer leads into m_guilds and holds only until that list changes, so it must not be kept
// across a co_await.
const model::Guild *GuildState::guildById(const QString &id) const
{
    for (const model::Guild &g : m_guilds)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Returns a copy, which stays usable after a reload. The prefix test spares ordinary chat ids the
// search through all channels.
std::optional<model::Chat> GuildState::channelById(const QString &id) const
{
    if (!id.startsWith(QLatin1String("gch_")))
        return std::nullopt;
    for (const QString &guildId : m_snapshotOrder) {
        const SnapshotPtr s = m_snapshots.value(guildId);
        if (!s)
            continue;
        for (const model::Chat &c : s->channels)
            if (c.id == id)
                return c;
    }
    return std::nullopt;
}

// Like channelById, but gives the stored channel itself for editing in place. Whoever shares the
// snapshot sees the edit, and the next reload replaces the object, so the pointer is for immediate
// use.
model::Chat *GuildState::findChannel(const QString &channelId)
{
    if (!channelId.startsWith(QLatin1String("gch_")))
        return nullptr;
    for (const QString &guildId : std::as_const(m_snapshotOrder)) {
        const SnapshotPtr s = m_snapshots.value(guildId);
        if (!s)
            continue;
        for (model::Chat &c : s->channels)
            if (c.id == channelId)
                return &c;
    }
    return nullptr;
}

// Null when the channel is in no snapshot, and also when its guild is not in the list.
const model::Guild *GuildState::guildOfChannel(const QString &channelId) const
{
    const auto ch = channelById(channelId);
    return ch ? guildById(ch->guildId) : nullptr;
}

GuildState::SnapshotPtr GuildState::activeSnapshot() const
{
    // Null as well while the active guild has no snapshot, for example after a failed load.
    return m_activeGuildId ? m_snapshots.value(*m_activeGuildId) : nullptr;
}

QList<model::Guild> GuildState::visibleGuilds() const
{
    QList<model::Guild> out;
    for (const model::Guild &g : m_guilds)
        if (!m_archivedIds.contains(g.id))
            out.append(g);
    return out;
}

// The complement of visibleGuilds. The result follows the order of m_guilds, not the order of
// archiving.
QList<model::Guild> GuildState::archivedGuilds() const
{
    QList<model::Guild> out;
    for (const model::Guild &g : m_guilds)
        if (m_archivedIds.contains(g.id))
            out.append(g);
    return out;
}

int GuildState::guildUnread(const QString &guildId) const
{
    const SnapshotPtr s = m_snapshots.value(guildId);
    if (!s)
        return 0;
    // Muted channels do not count here, though guildMentions includes them: 3 unread in a normal
    // channel and 5 with 1 mention in a muted one give 3 unread and 1 mention. The sum is 64 bits
    // wide until the return.
    qint64 sum = 0;
    for (const model::Chat &c : s->channels)
        if (!c.mute)
            sum += c.unread;
    return int(sum);
}

int GuildState::guildMentions(const QString &guildId) const
{
    const SnapshotPtr s = m_snapshots.value(guildId);
    if (!s)
        return 0;
    qint64 sum = 0;
    for (const model::Chat &c : s->channels)
        sum += c.mentionCount;
    return int(sum);
}

void GuildState::onChannelMessage(const QString &channelId, bool mentionsMe, bool mine)
{
    model::Chat *c = findChannel(channelId);
    if (!c || mine)
        return;
    // A channel on screen is being read, so it gathers no badge; refreshGuild treats it the same
    // way.
    if (m_chats.isViewingChat(channelId))
        return;
    // Counts up in the live snapshot. The next refreshGuild brings the service's own number.
    ++c->unread;
    if (mentionsMe)
        ++c->mentionCount;
    notify();
}

// ---- navigation ----

QCoro::Task<> GuildState::openGuild(QString guildId, bool enterChannel, bool requestMobile)
{
    if (guildId.isEmpty())
        co_return;
    QPointer self(this);
    // The chat to return to is noted only when coming from outside the guilds. Going from one
    // guild to another keeps it, so exitGuild leads back to the chat before the first.
    if (!m_activeGuildId)
        m_returnChatId = m_chats.active();
    // A stored snapshot is used as it is; the service is asked only when there is none.
    if (!m_snapshots.contains(guildId)) {
        co_await refreshGuild(guildId);
        if (!self)
            co_return;
    }
    if (m_activeGuildId != guildId) {
        m_activeGuildId = guildId;
        notify();
    }
    const SnapshotPtr s = m_snapshots.value(guildId);
    // After a failed load, or in a guild without channels, the guild is active but no channel is
    // chosen.
    if (!s || s->channels.isEmpty())
        co_return;
    QString channel = m_lastChannels.value(guildId);
    const auto has = [&](const QString &id) {
        return std::any_of(s->channels.cbegin(), s->channels.cend(), [&](const model::Chat &c) { return c.id == id; });
    };
    // The last visited channel wins if it still exists. Otherwise the first text channel is taken,
    // and without one the first channel of any kind; the list is known to be non-empty here.
    if (channel.isEmpty() || !has(channel)) {
        const auto text = std::find_if(
            s->channels.cbegin(), s->channels.cend(), [](const model::Chat &c) { return c.kind == kGuildText; });
        channel = text != s->channels.cend() ? text->id : s->channels.first().id;
    }
    if (enterChannel) {
        openChannel(channel, requestMobile);
    } else {
        // The choice is recorded without opening it, so the chat on screen stays. restoreNav
        // relies on this.
        m_lastChannels.insert(guildId, channel);
        persistNav();
    }
}

void GuildState::openGuildLater(const QString &guildId)
{
    detach(openGuild(guildId), QStringLiteral("GuildState"));
}

void GuildState::openChannel(const QString &channelId, bool requestMobile)
{
    if (channelId.isEmpty())
        return;
    // The channel is filed under the active guild, so openGuild sets that guild before it calls
    // this.
    if (m_activeGuildId)
        m_lastChannels.insert(*m_activeGuildId, channelId);
    // Opening a channel reads it: its badges go at once, the service learns it through the read sync.
    if (model::Chat *c = findChannel(channelId)) {
        c->unread = 0;
        c->mentionCount = 0;
    }
    m_nav.openChat(channelId, requestMobile);
    persistNav();
    notify();
}

void GuildState::exitGuild()
{
    if (!m_activeGuildId)
        return;
    // Reset before the chat opens, so whatever openChat triggers already finds the user outside
    // the guild.
    m_activeGuildId.reset();
    // The earlier chat may be gone by now; the open chat then stays as it is.
    if (!m_returnChatId.isEmpty() && m_chats.find(m_returnChatId))
        m_nav.openChat(m_returnChatId);
    notify();
    persistNav();
}

void GuildState::toggleCatCollapsed(const QString &guildId, const QString &categoryId)
{
    if (guildId.isEmpty() || categoryId.isEmpty())
        return;
    QSet<QString> &set = m_collapsed[guildId];
    // remove tells whether the id was there, so one call both expands a collapsed category and
    // detects an expanded one.
    if (!set.remove(categoryId))
        set.insert(categoryId);
    // Guilds with nothing collapsed keep no entry. The reference set is dead after this removal
    // and must not be used below.
    if (set.isEmpty())
        m_collapsed.remove(guildId);
    persistCollapsed();
    notify();
}

bool GuildState::isCollapsed(const QString &guildId, const QString &categoryId) const
{
    const auto it = m_collapsed.constFind(guildId);
    return it != m_collapsed.cend() && it->contains(categoryId);
}

void GuildState::archiveGuild(const QString &guildId)
{
    if (guildId.isEmpty())
        return;
    // The set answers lookups and the list keeps the order for saving; both must change together.
    // An archived guild is not added twice.
    if (!m_archivedIds.contains(guildId)) {
        m_archivedIds.insert(guildId);
        m_archivedOrder.append(guildId);
    }
    // An archived guild cannot stay active; exitGuild also goes back to the earlier chat.
    if (m_activeGuildId == guildId)
        exitGuild();
    persistArchived();
    m_overlays.closeCtx();
    m_ctx.showToast(l10n::tr(QStringLiteral("Сервер перемещён в архив")));
    notify();
}

void GuildState::unarchiveGuild(const QString &guildId)
{
    // A guild that is not archived ends here, without a toast or a write.
    if (!m_archivedIds.remove(guildId))
        return;
    m_archivedOrder.removeAll(guildId);
    persistArchived();
    m_ctx.showToast(l10n::tr(QStringLiteral("Сервер возвращён из архива")));
    notify();
}

// ---- overlay flags ----

void GuildState::openCreate(bool join)
{
    // Set before notify, so the overlay shows the right one of its two modes from the start. The
    // second signal is needed because the answer of overlayOpen changes too.
    m_createJoin = join;
    m_createOpen = true;
    notify();
    emit m_overlays.overlaysChanged();
}

void GuildState::closeCreate()
{
    m_createOpen = false;
    m_createJoin = false;
    notify();
    emit m_overlays.overlaysChanged();
}

void GuildState::openMembersSheet()
{
    m_membersSheetOpen = true;
    notify();
    emit m_overlays.overlaysChanged();
}

void GuildState::closeMembersSheet()
{
    m_membersSheetOpen = false;
    notify();
    emit m_overlays.overlaysChanged();
}

void GuildState::toggleMemberList()
{
    m_memberListVisible = !m_memberListVisible;
    // The list is not one of the registered overlays, so overlaysChanged is not emitted.
    notify();
}

void GuildState::openSettings(const QString &guildId)
{
    m_settingsGuildId = guildId;
    // Settings open on the roles section with no role selected, whatever was shown last time.
    m_settingsSection = QStringLiteral("roles");
    m_selectedRoleId.reset();
    notify();
    emit m_overlays.overlaysChanged();
}

void GuildState::closeSettings()
{
    m_settingsGuildId.reset();
    m_selectedRoleId.reset();
    notify();
    emit m_overlays.overlaysChanged();
}

void GuildState::setSettingsSection(const QString &section)
{
    m_settingsSection = section;
    notify();
}

void GuildState::selectRole(const QString &roleId)
{
    // An empty id clears the selection, so an empty string is never stored as a role.
    if (roleId.isEmpty())
        m_selectedRoleId.reset();
    else
        m_selectedRoleId = roleId;
    notify();
}

// ---- persistence ----

QString GuildState::navKey(const QString &suffix) const
{
    // The user id inside the key keeps accounts apart: user 42 and "active" give
    // "guild.42.active". Without a user the key is empty, which savers and readers take as a sign
    // to do nothing.
    const QString me = m_ctx.myUserId();
    if (me.isEmpty())
        return {};
    return QStringLiteral("guild.") + me + QLatin1Char('.') + suffix;
}

void GuildState::persistNav()
{
    storage::PrefsStore *prefs = m_ctx.prefs();
    const QString activeKey = navKey(QStringLiteral("active"));
    if (!prefs || activeKey.isEmpty())
        return;
    prefs->setString(activeKey, activeGuildIdText());
    // Becomes one object of guild id to channel id, such as {"g1":"gch_7"}. Its key is not tested
    // again, as it depends on the same user id.
    QJsonObject channels;
    for (auto it = m_lastChannels.cbegin(); it != m_lastChannels.cend(); ++it)
        channels.insert(it.key(), it.value());
    prefs->setString(
        navKey(QStringLiteral("channels")), QString::fromUtf8(QJsonDocument(channels).toJson(QJsonDocument::Compact)));
}

void GuildState::persistCollapsed()
{
    storage::PrefsStore *prefs = m_ctx.prefs();
    const QString key = navKey(QStringLiteral("collapsed"));
    if (!prefs || key.isEmpty())
        return;
    QJsonObject all;
    for (auto it = m_collapsed.cbegin(); it != m_collapsed.cend(); ++it) {
        if (it->isEmpty())
            continue;
        QStringList ids(it->cbegin(), it->cend());
        // A QSet has no fixed order; sorting makes the same state give the same text.
        ids.sort();
        all.insert(it.key(), QJsonArray::fromStringList(ids));
    }
    prefs->setString(key, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
}

void GuildState::persistArchived()
{
    storage::PrefsStore *prefs = m_ctx.prefs();
    const QString key = navKey(QStringLiteral("archived"));
    if (!prefs || key.isEmpty())
        return;
    prefs->setString(key,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_archivedOrder)).toJson(QJsonDocument::Compact)));
}

namespace {

// A missing store, key or text and unreadable JSON all end in a null document. It is neither
// object nor array, so the loaders' type test covers these cases.
QJsonDocument readJson(storage::PrefsStore *prefs, const QString &key)
{
    if (!prefs || key.isEmpty())
        return {};
    const auto text = prefs->getString(key);
    if (!text || text->isEmpty())
        return {};
    return QJsonDocument::fromJson(text->toUtf8());
}

} // namespace

void GuildState::loadLastChannels()
{
    const QJsonDocument doc = readJson(m_ctx.prefs(), navKey(QStringLiteral("channels")));
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    // Saved entries are laid over those in memory without clearing first; empty or non-string
    // values are skipped.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isString() && !it.value().toString().isEmpty())
            m_lastChannels.insert(it.key(), it.value().toString());
}

void GuildState::loadCollapsed()
{
    const QJsonDocument doc = readJson(m_ctx.prefs(), navKey(QStringLiteral("collapsed")));
    if (!doc.isObject())
        return;
    // Cleared only once a proper object is at hand, so unusable data leaves the current state
    // alone.
    m_collapsed.clear();
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key().isEmpty() || !it.value().isArray())
            continue;
        QSet<QString> set;
        for (const QJsonValue &v : it.value().toArray())
            if (v.isString() && !v.toString().isEmpty())
                set.insert(v.toString());
        m_collapsed.insert(it.key(), set);
    }
}

void GuildState::loadArchived()
{
    const QJsonDocument doc = readJson(m_ctx.prefs(), navKey(QStringLiteral("archived")));
    if (!doc.isArray())
        return;
    m_archivedIds.clear();
    m_archivedOrder.clear();
    for (const QJsonValue &v : doc.array()) {
        const QString id = v.toString();
        // A value that is no string reads as empty and is skipped. Repeated ids are dropped, which
        // keeps the set and the list equal in content.
        if (!id.isEmpty() && !m_archivedIds.contains(id)) {
            m_archivedIds.insert(id);
            m_archivedOrder.append(id);
        }
    }
}

QCoro::Task<> GuildState::restoreNav()
{
    loadLastChannels();
    loadCollapsed();
    loadArchived();
    // A guild opened before the restore wins over the saved one and is only reloaded.
    if (m_activeGuildId) {
        co_await refreshGuild(*m_activeGuildId);
        co_return;
    }
    storage::PrefsStore *prefs = m_ctx.prefs();
    const QString key = navKey(QStringLiteral("active"));
    if (!prefs || key.isEmpty())
        co_return;
    const QString id = prefs->getString(key).value_or(QString());
    // A saved guild that is gone or archived is not reopened. This needs the guild list filled and
    // loadArchived run before.
    if (id.isEmpty() || !guildById(id) || m_archivedIds.contains(id))
        co_return;
    // Makes the guild active without entering a channel, so starting up does not change the open
    // chat.
    co_await openGuild(id, false, false);
}

void GuildState::clear()
{
    // Requests still under way compare this number when they return and give up, so they cannot
    // fill the emptied state again.
    ++m_generation;
    m_guilds.clear();
    m_snapshots.clear();
    m_snapshotOrder.clear();
    m_archivedIds.clear();
    m_archivedOrder.clear();
    m_lastChannels.clear();
    m_collapsed.clear();
    m_memberRoles.clear();
    // Lets the next successful sync read the saved navigation again, under the key of whoever is
    // signed in then. Nothing is written to the preferences here, so the saved state survives, and
    // no signal is emitted.
    m_navRestored = false;
    m_activeGuildId.reset();
    m_settingsGuildId.reset();
    m_selectedRoleId.reset();
    m_membersSheetOpen = false;
    m_createOpen = false;
    m_createJoin = false;
    m_memberListVisible = true;
}

} // namespace state
