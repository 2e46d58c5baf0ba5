#pragma once

#include "util/TextFold.h"

#include <QList>
#include <QSet>
#include <QString>

namespace util {

// Local half of the chat-list search. The record types are the data model's (chats with `name` and
// `peerId`, messages with `id` and `text`, directory users with `id` and `name`, hits with `chatId` and
// `message`); they come in as template arguments so this layer stays below the records.

inline constexpr int kMinLocalQuery = 2;
inline constexpr int kMaxLocalHits = 50;
inline constexpr int kSnippetContext = 24;
inline constexpr int kSnippetPlain = 48;

// Trimmed and lower-cased, length-preserving per code point.
QString normaliseQuery(const QString &query);

// One-line excerpt of a message text around the first match; never splits a surrogate pair.
QString snippet(const QString &text, const QString &query);

// messagesByChat: a range of (chat id, chronological message list) pairs, e.g. a std::map or
// QMap::asKeyValueRange(); visited in its order, each chat newest first.
template <typename Hit, typename Range> QList<Hit> matchLocalMessages(const Range &messagesByChat, const QString &query)
{
    QList<Hit> hits;
    const QString q = normaliseQuery(query);
    if (q.size() < kMinLocalQuery)
        return hits;
    for (const auto &[chatId, messages] : messagesByChat) {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->text.isEmpty() || !foldCase(it->text).contains(q))
                continue;
            Hit hit;
            hit.chatId = chatId;
            hit.message = *it;
            hits.append(std::move(hit));
            if (hits.size() >= kMaxLocalHits)
                return hits;
        }
    }
    return hits;
}

// usersById: a Qt associative container (QHash or QMap) from user id to directory entry.
template <typename ChatT, typename UserMap>
QList<ChatT> matchChats(const QList<ChatT> &chats, const UserMap &usersById, const QString &query)
{
    QList<ChatT> out;
    const QString q = normaliseQuery(query);
    if (q.isEmpty())
        return out;
    for (const ChatT &chat : chats) {
        if (foldCase(chat.name).contains(q)) {
            out.append(chat);
            continue;
        }
        const auto user = usersById.constFind(chat.peerId);
        if (user != usersById.constEnd() && (foldCase(user->name).contains(q) || foldCase(user->id).contains(q)))
            out.append(chat);
    }
    return out;
}

// Server hits first and all kept; a local hit is dropped only when a server hit has its message id.
template <typename Hit> QList<Hit> mergeMessageHits(const QList<Hit> &local, const QList<Hit> &server)
{
    QList<Hit> out = server;
    QSet<QString> serverIds;
    for (const Hit &h : server) {
        if (!h.message.id.isEmpty())
            serverIds.insert(h.message.id);
    }
    for (const Hit &h : local) {
        if (h.message.id.isEmpty() || !serverIds.contains(h.message.id))
            out.append(h);
    }
    return out;
}

} // namespace util
