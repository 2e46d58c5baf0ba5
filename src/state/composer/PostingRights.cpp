/*
 * Decides whether the user may post, pin or invite in a chat, and runs the mention list of the
 * composer. The posting rule is a free function over the chat, its admin state and the user's id;
 * the class applies it to the active chat. For mentions, composerChanged finds the query before
 * the caret, the list is filled from local data at once, and a delayed server search adds to it
 * later. m_range holds the place of the query in the text until a mention is applied or the list
 * is cleared.
 */
#include "state/composer/PostingRights.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/StatePorts.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

namespace state {

namespace {

// Single bits of three different masks: the guild ones are tested in the chat's myPerms,
// kAdminPost in the admin state's myRights and kMembersWrite in its defaultPerms. They can't be
// exchanged between masks.
constexpr qint64 kGuildSend = 256;
constexpr qint64 kGuildManageMessages = 8192;
constexpr qint64 kGuildAdministrator = 8388608;
constexpr qint64 kAdminPost = 64;
constexpr qint64 kMembersWrite = 1;

bool isChannel(const model::Chat &chat)
{
    return chat.kind == QLatin1String("channel");
}

// A leading "@" taken off, trimmed before and after.
QString bareHandle(const QString &s)
{
    QString t = s.trimmed();
    if (t.startsWith(QLatin1Char('@')))
        t = t.mid(1).trimmed();
    return t;
}

} // namespace

namespace {

// Null means that no admin state is stored for the chat, which callers treat as a case of its own.
// The pointer leads into the store, so don't keep it across a change there.
const model::ChatAdminState *adminIn(const ChatStore &chats, const QString &chatId)
{
    const auto it = chats.adminStates().constFind(chatId);
    return it == chats.adminStates().cend() ? nullptr : &*it;
}

// Either source is enough: the owner id of the chat record, or the role in the admin state. Empty
// ids are ruled out first, or an unknown user would own a chat with an unknown owner.
bool ownerOf(const StateContext &ctx, const ChatStore &chats, const model::Chat &chat)
{
    const QString me = ctx.myUserId();
    if (!me.isEmpty() && !chat.ownerId.isEmpty() && chat.ownerId == me)
        return true;
    const model::ChatAdminState *admin = adminIn(chats, chat.id);
    return admin && admin->myRole == QLatin1String("owner");
}

} // namespace

bool canIPost(const model::Chat &chat, const model::ChatAdminState *admin, const QString &myUserId)
{
    // Guild channels are no groups on the wire; their mask decides. A channel is never open to every reader,
    // even when its record comes without the group flag.
    if (!chat.group && !isChannel(chat) && chat.guildId.isEmpty())
        return true;
    // The guild mask settles the matter, and the admin state isn't looked at. With myPerms 256 the
    // user may post in an ordinary guild channel but not in a "guild_news" one, where 256 & 8192
    // is 0.
    if (!chat.guildId.isEmpty()) {
        if (chat.myPerms & kGuildAdministrator)
            return true;
        return chat.kind == QLatin1String("guild_news") ? (chat.myPerms & kGuildManageMessages) != 0
                                                        : (chat.myPerms & kGuildSend) != 0;
    }
    // Until an admin state is stored, a group is taken as open and a channel as closed to all but
    // its owner.
    if (!admin) {
        const bool owner = !myUserId.isEmpty() && !chat.ownerId.isEmpty() && chat.ownerId == myUserId;
        return !isChannel(chat) || owner;
    }
    // Owner and admin return before the restriction is read, so it affects neither. An admin of a
    // channel still needs the posting right; in a group the role suffices.
    if (admin->myRole == QLatin1String("owner"))
        return true;
    if (admin->myRole == QLatin1String("admin"))
        return !isChannel(chat) || (admin->myRights & kAdminPost);
    // A restriction refuses whatever time it names; the service reports 0 once it has ended.
    if (isChannel(chat) || admin->myRestrictedUntil != 0)
        return false;
    // What remains is a group member without a restriction, for whom the group's default decides.
    return (admin->defaultPerms & kMembersWrite) != 0;
}

QString postingNotice(const model::Chat &chat, const model::ChatAdminState *admin, const QString &myUserId)
{
    // An empty notice means that posting is allowed, so the text and canIPost can't disagree.
    if (canIPost(chat, admin, myUserId))
        return {};
    if (isChannel(chat))
        return QStringLiteral("Только администраторы могут публиковать");
    if (admin && admin->myRestrictedUntil > 0)
        return QStringLiteral("Вы ограничены в этой группе");
    return QStringLiteral("Вы не можете писать в этой группе");
}

bool canPostIn(const StateContext &ctx, const ChatStore &chats, const model::Chat &chat)
{
    return canIPost(chat, adminIn(chats, chat.id), ctx.myUserId());
}

bool rejectIfCannotPost(StateContext &ctx, const ChatStore &chats, const model::Chat &chat)
{
    if (canPostIn(ctx, chats, chat))
        return false;
    ctx.showToast(isChannel(chat) ? l10n::tr(QStringLiteral("Только администраторы могут публиковать"))
                                  : l10n::tr(QStringLiteral("Вы не можете писать в этой группе")));
    return true;
}

bool rejectIfCannotPost(StateContext &ctx, const ChatStore &chats, const QString &chatId)
{
    const model::Chat *chat = chats.find(chatId);
    // A chat missing from the store isn't rejected: the result is false and no toast appears.
    return chat && rejectIfCannotPost(ctx, chats, *chat);
}

PostingRights::PostingRights(StateContext &ctx, ChatStore &chats, HistoryState &history, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
{ }

const model::ChatAdminState *PostingRights::adminOf(const QString &chatId) const
{
    return adminIn(m_chats, chatId);
}

bool PostingRights::iAmOwnerOf(const model::Chat &chat) const
{
    return ownerOf(m_ctx, m_chats, chat);
}

bool PostingRights::canIPost(const model::Chat &chat) const
{
    return canPostIn(m_ctx, m_chats, chat);
}

bool PostingRights::canIPin(const model::Chat &chat) const
{
    const model::ChatAdminState *admin = adminOf(chat.id);
    // Without an admin state the answer is no, unlike for posting in a group. The 64 here is a bit
    // of defaultPerms and has nothing to do with kAdminPost, the same number in myRights.
    return admin && (admin->myRole == QLatin1String("owner") || (admin->myRights & 8) || (admin->defaultPerms & 64));
}

bool PostingRights::canIInvite(const model::Chat &chat) const
{
    const model::ChatAdminState *admin = adminOf(chat.id);
    if (!chat.group || !admin)
        return false;
    if (admin->myRole == QLatin1String("owner") || (admin->myRights & 16))
        return true;
    // The default applies to the role "member" alone: an admin whose rights lack 16 is refused
    // even where defaultPerms contains 32.
    return !isChannel(chat) && admin->myRole == QLatin1String("member") && admin->myRestrictedUntil == 0
        && (admin->defaultPerms & 32);
}

bool PostingRights::canIPostHere() const
{
    return canIPost(m_chats.activeChat());
}

QString PostingRights::noticeHere() const
{
    const model::Chat chat = m_chats.activeChat();
    return postingNotice(chat, adminOf(chat.id), m_ctx.myUserId());
}

bool PostingRights::canIPinHere() const
{
    return canIPin(m_chats.activeChat());
}

bool PostingRights::rejectIfCannotPost()
{
    // The namespace is needed, because inside the class the method of the same name hides the free
    // functions.
    return state::rejectIfCannotPost(m_ctx, m_chats, m_chats.activeChat());
}

// Returns what stands between the last "@" and the caret: "hi @an" gives "an". A bare "@" gives an
// empty string, which is a query too and differs from nullopt, no mention at all. The pattern is
// tied to the end, so a space after the name ends the mention, as does a 33rd character.
std::optional<QString> PostingRights::detectMention(const QString &beforeCaret)
{
    // A word character is ASCII only here: "é@ab" opens a mention, "a@ab" does not.
    static const QRegularExpression at(QStringLiteral("(?:^|[^A-Za-z0-9_@])@([A-Za-z0-9_\\x{0400}-\\x{04FF}]{0,32})$"));
    const QRegularExpressionMatch m = at.match(beforeCaret);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

void PostingRights::composerChanged(const QString &text, int caret)
{
    // left() would accept a caret outside the text, but the range computed from it would not fit.
    if (caret < 0 || caret > text.size()) {
        clearMentions();
        return;
    }
    const std::optional<QString> query = detectMention(text.left(caret));
    if (!query) {
        clearMentions();
        return;
    }
    // The range starts at the "@" itself: for "hi @an" with the caret at 6 it is 6 - 2 - 1 = 3 to
    // 6.
    updateMentionQuery(*query, caret - int(query->size()) - 1, caret);
}

// Gathers chat members first, then senders of the loaded messages, which also covers people absent
// from the member list. The first match for an id is kept.
std::vector<model::ChatMember> PostingRights::localMentionPool(const QString &chatId, const QString &query) const
{
    const QString q = query.toLower();
    QSet<QString> taken;
    std::vector<model::ChatMember> pool;
    const auto take = [&](const model::ChatMember &m) {
        if (m.id.isEmpty() || taken.contains(m.id))
            return;
        if (!q.isEmpty() && !m.name.toLower().contains(q) && !m.username.toLower().contains(q))
            return;
        // Marked only after the query has matched, so someone whose member record misses it can
        // still get in through a message, with the name from the user cache.
        taken.insert(m.id);
        pool.push_back(m);
    };
    for (const model::ChatMember &m : m_chats.members().value(chatId))
        take(m);
    if (const MessageList *list = m_history.list(chatId)) {
        for (const MessagePtr &msg : *list) {
            if (!msg->senderId || msg->senderId->isEmpty() || taken.contains(*msg->senderId))
                continue;
            model::ChatMember m;
            m.id = *msg->senderId;
            const auto card = m_chats.userCache().constFind(m.id);
            const bool known = card != m_chats.userCache().cend();
            // The cached name goes before the one in the message, which serves when the card is
            // missing or has no name.
            m.name = known && !card->name.isEmpty() ? card->name : msg->sender.value_or(QString());
            if (known) {
                m.avatar = card->avatar;
                m.initials = card->initials;
                m.avatarUrl = card->avatarUrl;
                m.username = card->username;
            }
            m.role = QStringLiteral("member");
            take(m);
        }
    }
    return pool;
}

std::vector<model::ChatMember> PostingRights::mentionCandidates(
    const QString &chatId, const std::vector<model::ChatMember> &pool) const
{
    const model::Chat *chat = m_chats.find(chatId);
    // In direct chats, the saved messages and chats outside the list the user does not mention themself.
    const bool excludeOwn = !chat || m_chats.isSaved(chatId)
        || (!chat->group && chat->kind != QLatin1String("channel") && chat->kind != QLatin1String("group")
            && !chat->kind.startsWith(QLatin1String("guild_")));
    const QString me = m_ctx.myUserId();
    QSet<QString> seen;
    std::vector<model::ChatMember> out;
    for (const model::ChatMember &m : pool) {
        if (m.id.isEmpty() || seen.contains(m.id))
            continue;
        // Local and server results may both bring a person; the earlier record in the pool wins.
        // The cap counts what is left after repeats and the user's own entry are taken out.
        seen.insert(m.id);
        if (excludeOwn && m.id == me)
            continue;
        out.push_back(m);
        if (int(out.size()) == kMentionCap)
            break;
    }
    return out;
}

// Empties the list once the query is somebody's complete username, as nothing is left to complete.
// For "ann", a single "@ann" hides the longer "anna" as well; two exact matches leave the list
// open. The range stays set, so a server answer can still fill the list again.
void PostingRights::hideExactMention(const QString &query)
{
    if (query.isEmpty() || m_mentions.empty())
        return;
    const QString q = query.toLower();
    int exact = 0;
    for (const model::ChatMember &m : m_mentions) {
        QString u = m.username;
        if (const qsizetype at = u.indexOf(QLatin1Char('@')); at >= 0)
            u.remove(at, 1);
        if (!u.isEmpty() && u.toLower() == q)
            ++exact;
    }
    if (exact == 1)
        m_mentions.clear();
}

void PostingRights::updateMentionQuery(const QString &query, int start, int end)
{
    m_range = std::make_pair(start, end);
    const QString chatId = m_chats.active();
    m_mentions = mentionCandidates(chatId, localMentionPool(chatId, query));
    hideExactMention(query);
    emit mentionsChanged();
    // Each change of the query restarts the delay, so quick typing leads to one search after the
    // last change. The chat is compared again when the timer fires, since another may have been
    // opened by then.
    m_mentionTimer.cancel();
    m_mentionTimer = m_ctx.clock().after(kMentionDebounceMs, this, [this, chatId, query] {
        if (m_ctx.backend() && m_chats.active() == chatId)
            detach(searchServer(chatId, query));
    });
}

QCoro::Task<> PostingRights::searchServer(QString chatId, QString query)
{
    ChatBackend *backend = m_ctx.backend();
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto found = co_await backend->searchMembers(chatId, query);
    // The answer is of no use once the session was cleared, the search failed, another chat is
    // open or the mention was closed; the list then stays untouched.
    if (!self || generation != m_generation || !found.ok() || m_chats.active() != chatId || !m_range)
        co_return;
    // Collected again after the wait, so members and messages that arrived meanwhile count. Local
    // entries stand in front and win over the server's records of the same people.
    std::vector<model::ChatMember> pool = localMentionPool(chatId, query);
    pool.insert(pool.end(), found.value->begin(), found.value->end());
    m_mentions = mentionCandidates(chatId, pool);
    hideExactMention(query);
    emit mentionsChanged();
}

void PostingRights::clearMentions()
{
    // Typing outside a mention comes through here on each change; the early return spares the
    // views a signal when nothing was open.
    if (m_mentions.empty() && !m_range)
        return;
    m_mentionTimer.cancel();
    m_mentions.clear();
    m_range.reset();
    emit mentionsChanged();
}

// Picks the username without its "@", or the first word of the name when there is none: "Ann Lee"
// gives "Ann".
QString PostingRights::mentionInsertHandle(const model::ChatMember &member)
{
    const QString user = bareHandle(member.username);
    if (!user.isEmpty())
        return user;
    const QString name = bareHandle(member.name);
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    return space < 0 ? name : name.left(space);
}

PostingRights::Applied PostingRights::applyMention(const model::ChatMember &member, const QString &text)
{
    const QString handle = mentionInsertHandle(member);
    // The text comes from the caller and may be shorter than when the range was noted, so the
    // bounds are tested again. If they don't fit, the text is returned unchanged with the caret at
    // its end.
    if (m_range && m_range->first >= 0 && m_range->first <= m_range->second && m_range->second <= text.size()) {
        const QString insert = QLatin1Char('@') + handle + QLatin1Char(' ');
        int i = m_range->first;
        while (i > 0 && text[i - 1] == QLatin1Char('@'))
            --i;
        QString out = text;
        // Text behind the caret is kept. "hi @an" with the handle "anna" becomes "hi @anna ", and
        // the caret lands at 3 + 6 = 9, after the space.
        out.replace(i, m_range->second - i, insert);
        while (out.mid(i, 2) == QLatin1String("@@") && i + 1 < out.size())
            out.remove(i, 1);
        clearMentions();
        return {out, i + int(insert.size())};
    }
    clearMentions();
    return {text, int(text.size())};
}

QVariantMap PostingRights::applyMentionAt(int row, const QString &text)
{
    if (row < 0 || row >= int(m_mentions.size()))
        return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), int(text.size())}};
    // A copy, because applyMention clears m_mentions and a reference into it would dangle.
    const model::ChatMember member = m_mentions[size_t(row)];
    const Applied a = applyMention(member, text);
    return {{QStringLiteral("text"), a.text}, {QStringLiteral("caret"), a.caret}};
}

QVariantList PostingRights::mentionRows() const
{
    QVariantList rows;
    for (const model::ChatMember &m : m_mentions) {
        // Someone without a username gets an empty handle here, though applying the row still
        // inserts a part of the name.
        const QString handle = bareHandle(m.username);
        rows << QVariantMap{{QStringLiteral("id"), m.id}, {QStringLiteral("name"), m.name},
            {QStringLiteral("handle"), handle.isEmpty() ? QString() : QLatin1Char('@') + handle},
            {QStringLiteral("avatar"), m.avatar}, {QStringLiteral("initials"), m.initials},
            {QStringLiteral("avatarUrl"), m.avatarUrl}};
    }
    return rows;
}

void PostingRights::clearSession()
{
    // A search still waiting for its answer compares this number and drops the result. The signal
    // below goes out even if the list was empty already.
    ++m_generation;
    m_mentionTimer.cancel();
    m_mentions.clear();
    m_range.reset();
    emit mentionsChanged();
}

} // namespace state
