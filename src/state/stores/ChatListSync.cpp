/*
 * Works on chat lists as plain values: removes doubles, compares two lists, merges a polled list
 * into the local order and turns one chat into its saved-messages record. Nothing is remembered
 * between calls; all results come from the arguments. The deduplication asks dmIdFor which of two
 * direct chats stays. Where a list is rebuilt, the choices are first made by index, and only then
 * are records moved out, so no decision reads a moved-from record.
 */
#include "state/stores/ChatListSync.h"

#include "util/TextHash.h"

#include <QHash>

#include <unordered_map>
#include <unordered_set>

namespace state {

namespace {

// A chat without a peerId must not count as direct: all such chats would share the empty key in
// dedupeChats and all but one would be dropped.
bool isDirectForDedupe(const model::Chat &c)
{
    return !c.group && c.guildId.isEmpty() && !c.kind.startsWith(QLatin1String("guild_")) && !c.peerId.isEmpty();
}

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The argument order does not matter: "u2" and "u10" give "dm_u10_u2" either way, because '1'
// sorts before '2' and the comparison is by text, not by number.
QString dmIdFor(const QString &ownUserId, const QString &userId)
{
    const bool ownFirst = ownUserId < userId; // QString compares by UTF-16 code unit
    return QStringLiteral("dm_") + (ownFirst ? ownUserId : userId) + QLatin1Char('_') + (ownFirst ? userId : ownUserId);
}

ChatList dedupeChats(ChatList list, const QString &ownUserId, bool *changed)
{
    if (changed)
        *changed = false;
    if (list.size() <= 1)
        return list;
    // These pointers, like the string views used as keys below, point into `list`, so it must not
    // be resized or moved from before the output loop.
    std::vector<model::Chat *> kept;
    kept.reserve(list.size());
    std::unordered_set<QStringView, util::TextHash, util::TextEqual> seen;
    bool dropped = false;
    seen.reserve(list.size());
    for (auto &c : list) {
        if (c.id.isEmpty() || !seen.insert(c.id).second) {
            dropped = true;
            continue;
        }
        kept.push_back(&c);
    }
    std::unordered_map<QStringView, size_t, util::TextHash, util::TextEqual> firstOfPeer; // peer id → index in kept
    firstOfPeer.reserve(kept.size());
    std::vector<bool> drop(kept.size(), false);
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto &c = *kept[i];
        if (!isDirectForDedupe(c))
            continue;
        // try_emplace leaves an existing entry alone: when `first` is false, it->second is the
        // index in `kept` of the chat that currently holds this peer.
        const auto [it, first] = firstOfPeer.try_emplace(c.peerId, i);
        if (first)
            continue;
        dropped = true;
        // With own id "u1" and peer "u2", a chat "x" at index 0 followed by "dm_u1_u2" at index 1
        // marks 0 as dropped and makes 1 the holder; a third chat of that peer then loses to 1. If
        // none has the canonical id, the earliest stays.
        if (c.id == dmIdFor(ownUserId, c.peerId)) {
            drop[it->second] = true;
            it->second = i;
        } else {
            drop[i] = true;
        }
    }
    if (!dropped)
        return list;
    if (changed)
        *changed = true;
    ChatList out;
    out.reserve(kept.size());
    // `drop` is indexed like `kept`, not like `list`; survivors keep their relative order.
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!drop[i])
            out.push_back(std::move(*kept[i]));
    }
    return out;
}

QString chatPollSig(const ChatList &list)
{
    QString sig;
    // 96 characters per chat is only a starting capacity; longer texts make the string grow.
    sig.reserve(qsizetype(list.size()) * 96);
    const QChar tab(0x09);
    for (const auto &c : list) {
        sig += c.id + tab + c.name + tab + c.prev + tab + QString::number(c.timeUnix) + tab + QString::number(c.unread)
            + tab + QString::number(c.mentionCount) + tab + flag(c.mute) + tab + flag(c.archived) + tab + flag(c.pin)
            + tab + QString::number(c.memberCount) + tab + QString::number(c.onlineCount) + tab + c.avatarUrl + tab
            + flag(c.online) + tab + c.draft + tab + QString::number(c.peerReadSeq) + tab + c.status + tab + c.username
            + tab + c.pinnedMessageId + tab + flag(c.callsDisabled) + tab + flag(c.signMessages) + tab
            + QString::number(c.myPerms) + tab + flag(c.verified) + QChar(0x0A);
    }
    return sig;
}

// Records are compared by position, so the same chats in another order count as different.
bool samePollSignature(const ChatList &a, const ChatList &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const model::Chat &x = a[i];
        const model::Chat &y = b[i];
        if (x.id != y.id || x.name != y.name || x.prev != y.prev || x.timeUnix != y.timeUnix || x.unread != y.unread
            || x.mentionCount != y.mentionCount || x.mute != y.mute || x.archived != y.archived || x.pin != y.pin
            || x.memberCount != y.memberCount || x.onlineCount != y.onlineCount || x.avatarUrl != y.avatarUrl
            || x.online != y.online || x.draft != y.draft || x.peerReadSeq != y.peerReadSeq || x.status != y.status
            || x.username != y.username || x.pinnedMessageId != y.pinnedMessageId || x.verified != y.verified
            || x.emojiStatus != y.emojiStatus || x.callsDisabled != y.callsDisabled || x.signMessages != y.signMessages
            || x.myPerms != y.myPerms)
            return false;
    }
    return true;
}

model::Chat asSaved(const model::Chat &chat)
{
    // Starting from an empty record means that a field not copied below keeps its default rather
    // than the chat's value.
    model::Chat s;
    s.id = chat.id;
    s.avatarUrl = chat.avatarUrl;
    s.online = chat.online;
    s.prev = chat.prev;
    s.time = chat.time;
    s.timeUnix = chat.timeUnix;
    s.unread = chat.unread;
    s.pin = chat.pin;
    s.mute = chat.mute;
    s.archived = chat.archived;
    s.peerId = chat.peerId;
    s.pinnedMessageId = chat.pinnedMessageId;
    s.pinned = chat.pinned;
    s.status = chat.status;
    s.group = chat.group;
    s.bot = chat.bot;
    s.peerReadSeq = chat.peerReadSeq;
    s.draft = chat.draft;
    s.name = QStringLiteral("Избранное");
    s.av = QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)");
    s.txt = QString();
    s.saved = true;
    return s;
}

void markSaved(ChatList &list, const QString &savedChatId)
{
    if (savedChatId.isEmpty())
        return;
    for (auto &c : list) {
        if (c.id == savedChatId) {
            // asSaved builds a complete new record before the assignment, so the chat can be both
            // its source and its target.
            c = asSaved(c);
            return;
        }
    }
}

// Example: local A, B, C and fresh B, D, A. A is found at 2, B at 0 and C nowhere, so `kept` is 2,
// 0; D at 1 is new and goes first, giving D, A, B.
ChatList mergePolledChats(const ChatList &local, ChatList fresh, const QString &viewingId)
{
    // A poll mostly keeps the order: each known chat is looked for right after the previous one first, and
    // the ids are hashed only when that guess misses.
    QHash<QString, qsizetype> index;
    const auto positionOf = [&](const QString &id, size_t guess) -> qsizetype {
        if (guess < fresh.size() && fresh[guess].id == id)
            return qsizetype(guess);
        // Built at the first miss and reused for later ones; the positions stay right because the
        // loop edits records of `fresh` but never their ids or order.
        if (index.isEmpty()) {
            index.reserve(qsizetype(fresh.size()));
            for (qsizetype i = 0; i < qsizetype(fresh.size()); ++i)
                index.insert(fresh[size_t(i)].id, i);
        }
        const auto it = index.constFind(id);
        return it == index.cend() ? -1 : *it;
    };
    std::vector<bool> taken(fresh.size(), false);
    std::vector<qsizetype> kept;
    kept.reserve(local.size());
    size_t guess = 0;
    for (const auto &l : local) {
        const qsizetype at = positionOf(l.id, guess);
        // The `taken` test also covers an id repeated in `local`: without it one position would
        // enter `kept` twice and its record would be moved out twice.
        if (at < 0 || taken[size_t(at)])
            continue; // gone from the service
        taken[size_t(at)] = true;
        guess = size_t(at) + 1;
        model::Chat &s = fresh[size_t(at)];
        // A count below 1 is treated as not reported, so the known local count survives.
        if (s.memberCount < 1 && l.memberCount > 0)
            s.memberCount = l.memberCount;
        if (s.onlineCount < 1 && l.onlineCount > 0)
            s.onlineCount = l.onlineCount;
        if (s.draft.isEmpty() && !l.draft.isEmpty())
            s.draft = l.draft;
        // An equal timeUnix is taken to mean the same last message, so the local preview stays;
        // with a different time the service's preview wins.
        if (s.timeUnix == l.timeUnix && !l.prev.isEmpty() && l.prev != s.prev)
            s.prev = l.prev;
        // Local unread 0 at time 100 turns a polled 3 at time 100 into 0. If the polled time is
        // 101, the 3 stays unless the chat is being viewed.
        if (l.unread == 0 && s.timeUnix == l.timeUnix)
            s.unread = 0;
        else if (!viewingId.isEmpty() && s.id == viewingId)
            s.unread = 0;
        kept.push_back(at);
    }
    // New chats first in the service's order, then the known ones in their local order: every record of
    // `fresh` once. The usual poll keeps the order, and the list is handed back without moving a record.
    std::vector<qsizetype> order;
    order.reserve(fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (!taken[i])
            order.push_back(qsizetype(i));
    }
    order.insert(order.end(), kept.begin(), kept.end());
    // `order` holds each index once, so it equals 0, 1, 2 and so on exactly when `fresh` already
    // has the final order.
    bool same = true;
    for (size_t i = 0; i < order.size() && same; ++i)
        same = order[i] == qsizetype(i);
    if (same)
        return fresh;
    ChatList out;
    out.reserve(order.size());
    for (const qsizetype i : order)
        out.push_back(std::move(fresh[size_t(i)]));
    return out;
}

} // namespace state
