// The guild and comment-thread calls answered from memory, for the state's and the views' tests.
#pragma once

#include "FakeBackend.h"
#include "state/GuildPorts.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace {

// Every call is listed in order; a name in `held` waits for its gate.
class FakeGuilds : public state::GuildBackend
{
public:
    // One line per call: the method name, then its arguments separated by spaces, such as
    // "getGuild g1". Tests compare these strings exactly, so changing a format below breaks their
    // expectations.
    QStringList calls;
    // Consulted only by the methods that call fails() or voidAnswer(). Calls such as members,
    // bans, joinBySlug, createRole and getThread never look here, so naming them has no effect.
    QSet<QString> failing; // call names that fail
    QSet<QString> held; // call names that wait until `gate` opens
    SendGate gate;
    // What fetchGuilds answers. It is separate from `stored`, which getGuild reads, so a guild can
    // be listed without a snapshot or have a snapshot without being listed.
    QList<model::Guild> list;
    QHash<QString, model::GuildSnapshot> stored;
    QHash<QString, QList<model::GuildMemberInfo>> memberLists;
    QList<model::AuditEntry> audit;
    std::optional<model::GuildSnapshot> joinable; // what a slug joins
    QString refusal; // the service's text when createGuild fails
    QHash<QString, services::DiscussionInfo> discussions; // by "chat|post"
    QHash<QString, std::vector<model::Message>> threads; // by root id

    // The error text is built from the call name, so a failing getGuild reports "no getGuild", and
    // a test can tell from the text which call failed.
    template <typename T> services::Result<T> fail(const QString &name)
    {
        return services::Result<T>::failure(services::Status::Refused, QStringLiteral("no ") + name, 9);
    }
    // Each backend method awaits this first. The call is recorded before any waiting, so a test
    // can see a held call in `calls` while its answer is still pending. What follows the await in
    // the caller runs after the gate opens, so answers reflect the fake's data at that moment, not
    // at the time of the call.
    QCoro::Task<> step(const QString &call)
    {
        calls << call;
        // Only the first word is compared: "getGuild g1" is held by "getGuild". The set is checked
        // once, so removing a name later does not release a call that already waits; that takes
        // the gate's signal.
        if (held.contains(call.section(u' ', 0, 0)))
            co_await qCoro(&gate, &SendGate::opened);
    }
    bool fails(const QString &name) const { return failing.contains(name); }
    // Shared ending for calls that return no data: success unless the name is in `failing`. It
    // changes none of the stored guilds.
    services::VoidResult voidAnswer(const QString &name)
    {
        return fails(name) ? fail<services::Done>(name) : services::VoidResult::success({});
    }

    QCoro::Task<services::Result<QList<model::Guild>>> fetchGuilds() override
    {
        co_await step(QStringLiteral("fetchGuilds"));
        if (fails(QStringLiteral("fetchGuilds")))
            co_return fail<QList<model::Guild>>(QStringLiteral("fetchGuilds"));
        co_return services::Result<QList<model::Guild>>::success(list);
    }
    // The id is taken by value because the coroutine can suspend in step() and uses the id
    // afterwards; a reference to a caller's temporary could dangle by then.
    QCoro::Task<services::Result<model::GuildSnapshot>> getGuild(QString guildId) override
    {
        co_await step(QStringLiteral("getGuild ") + guildId);
        // An id that was never stored fails in the same way as a forced failure, so a test can get
        // a refusal without touching `failing`.
        if (fails(QStringLiteral("getGuild")) || !stored.contains(guildId))
            co_return fail<model::GuildSnapshot>(QStringLiteral("getGuild"));
        co_return services::Result<model::GuildSnapshot>::success(stored.value(guildId));
    }
    QCoro::Task<services::Result<QList<model::GuildMemberInfo>>> members(QString guildId) override
    {
        co_await step(QStringLiteral("members ") + guildId);
        // A guild without an entry yields an empty list and still succeeds.
        co_return services::Result<QList<model::GuildMemberInfo>>::success(memberLists.value(guildId));
    }
    QCoro::Task<services::Result<QList<model::GuildBan>>> bans(QString guildId) override
    {
        co_await step(QStringLiteral("bans ") + guildId);
        co_return services::Result<QList<model::GuildBan>>::success({});
    }
    QCoro::Task<services::Result<QList<model::AuditEntry>>> auditLog(QString guildId) override
    {
        co_await step(QStringLiteral("auditLog ") + guildId);
        co_return services::Result<QList<model::AuditEntry>>::success(audit);
    }
    QCoro::Task<services::Result<model::GuildInvitePreview>> previewInvite(QString slug) override
    {
        co_await step(QStringLiteral("previewInvite ") + slug);
        // The slug itself is only recorded. Whether the preview works depends on `joinable` being
        // set, so any slug leads to the same guild.
        if (!joinable)
            co_return fail<model::GuildInvitePreview>(QStringLiteral("previewInvite"));
        co_return services::Result<model::GuildInvitePreview>::success({joinable->guild, false});
    }
    QCoro::Task<services::Result<model::GuildSnapshot>> createGuild(QString name, QString templateName) override
    {
        co_await step(QStringLiteral("createGuild ") + name + u' ' + templateName);
        // Creation is refused through `refusal` rather than `failing`, so that a test can choose
        // the exact text. Any non-null string refuses, and nothing is stored in that case.
        if (!refusal.isNull())
            co_return services::Result<model::GuildSnapshot>::failure(services::Status::Refused, refusal, 9);
        // The new guild's id is fixed as "gnew". Creating twice replaces the stored snapshot but
        // appends a second entry to `list`. The template name appears only in the recorded call.
        model::GuildSnapshot s = snapshotOf(QStringLiteral("gnew"), name);
        s.guild.iAmOwner = true;
        stored.insert(s.guild.id, s);
        list.append(s.guild);
        co_return services::Result<model::GuildSnapshot>::success(s);
    }
    QCoro::Task<services::Result<model::GuildSnapshot>> joinBySlug(QString slug) override
    {
        co_await step(QStringLiteral("joinBySlug ") + slug);
        if (!joinable)
            co_return fail<model::GuildSnapshot>(QStringLiteral("joinBySlug"));
        // The joined guild becomes available to getGuild but is not appended to `list`, so a later
        // fetchGuilds does not report it.
        stored.insert(joinable->guild.id, *joinable);
        co_return services::Result<model::GuildSnapshot>::success(*joinable);
    }
    QCoro::Task<services::Result<model::Guild>> updateGuild(QString guildId, services::GuildChanges changes) override
    {
        co_await step(QStringLiteral("updateGuild ") + guildId + u' ' + changes.iconUrl + u' ' + changes.name);
        if (fails(QStringLiteral("updateGuild")))
            co_return fail<model::Guild>(QStringLiteral("updateGuild"));
        // Both fields are overwritten from the changes, so a caller that wants to keep the name
        // has to pass the current one. `list` keeps its own copy of the guild and still shows the
        // old values. For an unknown id, operator[] inserts a default snapshot first.
        stored[guildId].guild.iconUrl = changes.iconUrl;
        stored[guildId].guild.name = changes.name;
        co_return services::Result<model::Guild>::success(stored[guildId].guild);
    }
    QCoro::Task<services::VoidResult> setGuildUsername(QString guildId, QString username) override
    {
        co_await step(QStringLiteral("setGuildUsername ") + guildId + u' ' + username);
        // The username "taken" is a built-in refusal with its own code, 6 instead of 9, so it can
        // be told apart from a failure forced through `failing`.
        if (username == QLatin1String("taken"))
            co_return services::VoidResult::failure(services::Status::Refused, QStringLiteral("taken"), 6);
        co_return voidAnswer(QStringLiteral("setGuildUsername"));
    }
    QCoro::Task<services::VoidResult> leaveGuild(QString guildId) override
    {
        co_await step(QStringLiteral("leaveGuild ") + guildId);
        // Success leaves `list` and `stored` as they were, so a fetch after leaving still returns
        // the guild unless the test removes it.
        co_return voidAnswer(QStringLiteral("leaveGuild"));
    }
    QCoro::Task<services::VoidResult> deleteGuild(QString guildId) override
    {
        co_await step(QStringLiteral("deleteGuild ") + guildId);
        co_return voidAnswer(QStringLiteral("deleteGuild"));
    }
    QCoro::Task<services::Result<model::InviteLink>> createInvite(QString guildId) override
    {
        co_await step(QStringLiteral("createInvite ") + guildId);
        model::InviteLink link;
        link.token = QStringLiteral("slug1");
        co_return services::Result<model::InviteLink>::success(link);
    }
    QCoro::Task<services::Result<model::Chat>> createChannel(
        QString guildId, QString name, QString kind, QString parentId) override
    {
        co_await step(QStringLiteral("createChannel %1 %2 %3 %4").arg(guildId, name, kind, parentId));
        if (fails(QStringLiteral("createChannel")))
            co_return fail<model::Chat>(QStringLiteral("createChannel"));
        // The answer is a default-constructed chat and no snapshot gains a channel; the arguments
        // can be checked only through `calls`.
        co_return services::Result<model::Chat>::success(model::Chat());
    }
    QCoro::Task<services::VoidResult> deleteChannel(QString guildId, QString channelId) override
    {
        co_await step(QStringLiteral("deleteChannel ") + guildId + u' ' + channelId);
        co_return voidAnswer(QStringLiteral("deleteChannel"));
    }
    QCoro::Task<services::Result<model::GuildCategory>> createCategory(QString guildId, QString name) override
    {
        co_await step(QStringLiteral("createCategory ") + guildId + u' ' + name);
        co_return services::Result<model::GuildCategory>::success(model::GuildCategory());
    }
    QCoro::Task<services::VoidResult> reorderChannels(
        QString guildId, std::vector<services::ChannelMove> moves) override
    {
        // Each move is written as channel/parent/position. A move of "a" to position 2 without a
        // parent becomes "a/-/2", and an unset position becomes -1. The dash keeps an unset parent
        // distinct from an empty one.
        QStringList parts;
        for (const auto &m : moves)
            parts << QStringLiteral("%1/%2/%3")
                         .arg(m.channelId.value_or(QString()), m.parentId.value_or(QStringLiteral("-")))
                         .arg(m.position.value_or(-1));
        co_await step(QStringLiteral("reorderChannels ") + guildId + u' ' + parts.join(u','));
        co_return voidAnswer(QStringLiteral("reorderChannels"));
    }
    QCoro::Task<services::Result<model::GuildRole>> createRole(
        QString guildId, QString name, QString color, qint64 perms) override
    {
        // The brackets keep the colour visible when it is empty, as in "createRole g1 Mods []
        // 256". The colour is not copied to the role that is returned.
        co_await step(QStringLiteral("createRole %1 %2 [%3] %4").arg(guildId, name, color).arg(perms));
        model::GuildRole r;
        // Every created role gets this same id, so two roles created in one guild cannot be told
        // apart by id.
        r.id = QStringLiteral("rnew");
        r.guildId = guildId;
        r.name = name;
        r.perms = perms;
        stored[guildId].roles.append(r);
        co_return services::Result<model::GuildRole>::success(r);
    }
    QCoro::Task<services::Result<model::GuildRole>> updateRole(
        QString guildId, QString roleId, services::RoleChanges changes) override
    {
        co_await step(QStringLiteral("updateRole %1 %2 %3 %4").arg(guildId, roleId, changes.name).arg(changes.perms));
        if (fails(QStringLiteral("updateRole")))
            co_return fail<model::GuildRole>(QStringLiteral("updateRole"));
        // The answer is built from the request alone: the stored snapshot keeps the old role, and
        // the returned role has no guildId set.
        model::GuildRole r;
        r.id = roleId;
        r.name = changes.name;
        r.perms = changes.perms;
        co_return services::Result<model::GuildRole>::success(r);
    }
    QCoro::Task<services::VoidResult> deleteRole(QString guildId, QString roleId) override
    {
        co_await step(QStringLiteral("deleteRole ") + guildId + u' ' + roleId);
        co_return voidAnswer(QStringLiteral("deleteRole"));
    }
    QCoro::Task<services::VoidResult> banMember(QString guildId, QString userId) override
    {
        co_await step(QStringLiteral("banMember ") + guildId + u' ' + userId);
        co_return voidAnswer(QStringLiteral("banMember"));
    }
    QCoro::Task<services::VoidResult> unbanMember(QString guildId, QString userId) override
    {
        co_await step(QStringLiteral("unbanMember ") + guildId + u' ' + userId);
        co_return voidAnswer(QStringLiteral("unbanMember"));
    }
    QCoro::Task<services::VoidResult> kickMember(QString guildId, QString userId) override
    {
        co_await step(QStringLiteral("kickMember ") + guildId + u' ' + userId);
        co_return voidAnswer(QStringLiteral("kickMember"));
    }
    QCoro::Task<services::VoidResult> timeoutMember(QString guildId, QString userId, qint64 untilMs) override
    {
        co_await step(QStringLiteral("timeoutMember %1 %2 %3").arg(guildId, userId).arg(untilMs));
        co_return voidAnswer(QStringLiteral("timeoutMember"));
    }
    QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) override
    {
        // Only the size of the data is recorded. Three bytes with "png" give "uploadBytes 3 png"
        // and the path "/media/icon.png".
        co_await step(QStringLiteral("uploadBytes %1 %2").arg(bytes.size()).arg(ext));
        if (fails(QStringLiteral("uploadBytes")))
            co_return fail<QString>(QStringLiteral("uploadBytes"));
        co_return services::Result<QString>::success(QStringLiteral("/media/icon.") + ext);
    }
    QCoro::Task<services::Result<std::optional<services::DiscussionInfo>>> getDiscussion(
        QString chatId, QString postId) override
    {
        co_await step(QStringLiteral("getDiscussion ") + chatId + u'|' + postId);
        // A post without an entry is a successful answer holding an empty optional, not a failure,
        // so callers can tell "no discussion" from an error.
        const auto it = discussions.constFind(chatId + u'|' + postId);
        std::optional<services::DiscussionInfo> info;
        if (it != discussions.cend())
            info = *it;
        co_return services::Result<std::optional<services::DiscussionInfo>>::success(info);
    }
    QCoro::Task<services::Result<services::HistoryPage>> getThread(QString chatId, QString rootMessageId) override
    {
        co_await step(QStringLiteral("getThread ") + chatId + u' ' + rootMessageId);
        services::HistoryPage page;
        // Threads are looked up by root id alone; the chat id is only recorded. An unknown root
        // gives a page without messages.
        page.messages = threads.value(rootMessageId);
        co_return services::Result<services::HistoryPage>::success(page);
    }

    // A guild with one category, two text channels and a voice channel, and the everyone role.
    static model::GuildSnapshot snapshotOf(const QString &id, const QString &name = QStringLiteral("Guild"))
    {
        // For id "g1" this yields category "cat_g1" and channels "gch_g1_voice", "gch_g1_a" and
        // "gch_g1_b". The voice channel comes first, so the first text channel is channels[1];
        // tests index by this order.
        model::GuildSnapshot s;
        s.guild.id = id;
        s.guild.name = name;
        s.categories = {{QStringLiteral("cat_") + id, QStringLiteral("Text"), 0}};
        s.channels = {channel(id, QStringLiteral("gch_%1_voice").arg(id), QStringLiteral("guild_voice")),
            channel(id, QStringLiteral("gch_%1_a").arg(id)), channel(id, QStringLiteral("gch_%1_b").arg(id))};
        model::GuildRole everyone;
        // The everyone role shares its id with the guild itself.
        everyone.id = id;
        everyone.guildId = id;
        everyone.name = QStringLiteral("@everyone");
        everyone.perms = 256;
        s.roles = {everyone};
        return s;
    }
    static model::Chat channel(
        const QString &guildId, const QString &id, const QString &kind = QStringLiteral("guild_text"))
    {
        model::Chat c;
        c.id = id;
        c.name = id;
        c.kind = kind;
        c.guildId = guildId;
        // Must match the category id built in snapshotOf, otherwise the channels would point to a
        // category that does not exist.
        c.parentId = QStringLiteral("cat_") + guildId;
        c.myPerms = 256;
        c.timeUnix = 1000;
        return c;
    }
    // Makes a guild visible to both fetchGuilds and getGuild. The guild is copied, so finish
    // editing the snapshot before adding it. Adding the same id twice lists it twice but keeps
    // only the last snapshot.
    void add(const model::GuildSnapshot &s)
    {
        list.append(s.guild);
        stored.insert(s.guild.id, s);
    }
};

} // namespace
