/*
 * Joins message pages from the service with the records already in memory and puts the result in
 * order. The functions hold no state: each reads the lists it is given and returns a new one, or
 * changes a record or list in place. A message known by its id keeps its shared record and takes
 * only new field values, so other holders of that pointer see the change. Copies of one channel
 * post are recognised by a separate key, because their message ids may differ.
 */
#include "state/stores/HistoryMerge.h"

#include <QHash>

#include <algorithm>

namespace state {

namespace {

QString postKey(const model::Message &m)
{
    return m.postChatId() + QLatin1Char('|') + m.postId();
}

// Reports whether it wrote, so that callers can tell a real change from a repeat of the same
// value.
template <typename T> bool assignIfDifferent(T &into, const T &from)
{
    if (into == from)
        return false;
    into = from;
    return true;
}

} // namespace

QString hiddenMsgKey(const QString &chatId, const QString &msgId)
{
    // Without the separator, "1" with "23" and "12" with "3" would give the same key.
    return chatId + QChar(0x1F) + msgId;
}

MessageList withoutHidden(const QString &chatId, const MessageList &list, const QSet<QString> &hidden)
{
    if (hidden.isEmpty())
        return list;
    MessageList out;
    for (const auto &m : list) {
        if (m->id && !m->id->isEmpty() && hidden.contains(hiddenMsgKey(chatId, *m->id)))
            continue;
        out.push_back(m);
    }
    return out;
}

bool copyServerFields(model::Message &into, const model::Message &from)
{
    bool changed = false;
    // The |= matters here and below: a short-circuiting || would stop copying fields after the
    // first one that differs.
    changed |= assignIfDifferent(into.text, from.text);
    changed |= assignIfDifferent(into.edited, from.edited);
    changed |= assignIfDifferent(into.reacts, from.reacts);
    changed |= assignIfDifferent(into.poll, from.poll);
    if (into.commentCount() != from.commentCount()) {
        into.setCommentCount(from.commentCount());
        changed = true;
    }
    // Media addresses are re-signed by the service; local upload state stays.
    if (into.media.size() == from.media.size()) {
        // With equal counts the items are matched by position and only their addresses change.
        // With a different count the whole list is replaced, local state included, unless the
        // incoming list is empty, which leaves the media as it is.
        for (qsizetype i = 0; i < into.media.size(); ++i) {
            changed |= assignIfDifferent(into.media[i].url, from.media[i].url);
            changed |= assignIfDifferent(into.media[i].poster, from.media[i].poster);
        }
    } else if (!from.media.isEmpty()) {
        into.media = from.media;
        changed = true;
    }
    // A copy without a number must not wipe a sequence number already known.
    if (from.seq > 0)
        changed |= assignIfDifferent(into.seq, from.seq);
    return changed;
}

void sortMessages(MessageList &list)
{
    std::vector<MessagePtr> numbered, loose, waiting;
    numbered.reserve(list.size());
    for (auto &m : list) {
        // An own send still on its way is stored after everything the service holds now, whenever it was typed:
        // placed by its typing time, one held back by an outage would go above texts stored before it.
        const bool onItsWay
            = m->out && m->seq <= 0 && !(m->id && !m->id->isEmpty()) && m->uploadStatus() != QLatin1String("failed");
        (m->seq > 0 ? numbered : onItsWay ? waiting : loose).push_back(std::move(m));
    }
    std::stable_sort(
        numbered.begin(), numbered.end(), [](const MessagePtr &a, const MessagePtr &b) { return a->seq < b->seq; });
    std::stable_sort(
        loose.begin(), loose.end(), [](const MessagePtr &a, const MessagePtr &b) { return a->timeUnix < b->timeUnix; });
    // The pointers were moved into the three groups, so the list holds only empty ones until it is
    // refilled.
    list.clear();
    // Numbered messages at times 100 and 200 with a loose one at 150 come out as 100, 150, 200. At
    // equal times the numbered message goes first.
    std::merge(numbered.begin(), numbered.end(), loose.begin(), loose.end(), std::back_inserter(list),
        [](const MessagePtr &a, const MessagePtr &b) { return a->timeUnix < b->timeUnix; });
    list.insert(list.end(), waiting.begin(), waiting.end());
}

MessageList mergeHistoryPage(const MessageList &memory, const MessageList &page, std::vector<MessagePtr> *changed)
{
    if (memory.empty())
        return page;
    QHash<QString, MessagePtr> byId;
    byId.reserve(qsizetype(memory.size()));
    MessageList echoes;
    for (const auto &m : memory) {
        if (m->id && !m->id->isEmpty())
            byId.insert(*m->id, m);
        else
            echoes.push_back(m);
    }
    MessageList result;
    QSet<QString> pageIds;
    qint64 maxSeq = 0;
    for (const auto &p : page) {
        maxSeq = std::max(maxSeq, p->seq);
        if (p->id && !p->id->isEmpty()) {
            pageIds.insert(*p->id);
            if (const auto it = byId.constFind(*p->id); it != byId.cend()) {
                // The copy stands left of the && so that it also runs when the caller passes no
                // `changed`.
                if (copyServerFields(**it, *p) && changed)
                    changed->push_back(*it);
                result.push_back(*it);
                continue;
            }
        }
        result.push_back(p);
    }
    result.insert(result.end(), echoes.begin(), echoes.end());
    for (const auto &m : memory) {
        if (!m->id || m->id->isEmpty() || pageIds.contains(*m->id))
            continue;
        // If the page ends at seq 100, a message with seq 101 stays and one with seq 70 that the
        // page lacks goes. An empty page leaves maxSeq at 0, so everything in memory stays.
        if (m->seq == 0 || m->seq > maxSeq)
            result.push_back(m);
    }
    sortMessages(result);
    // Done after sorting, so the copy that stands first in the final order is the one kept.
    QSet<QString> posts;
    MessageList out;
    for (auto &m : result) {
        if (!m->postId().isEmpty()) {
            const QString key = postKey(*m);
            if (posts.contains(key))
                continue;
            posts.insert(key);
        }
        out.push_back(std::move(m));
    }
    return out;
}

MessageList olderPageNew(const MessageList &memory, const MessageList &page)
{
    // Both sets also grow with the page's own messages below, so a repeat inside the page is
    // dropped too.
    QSet<QString> ids, posts;
    for (const auto &m : memory) {
        if (m->id && !m->id->isEmpty())
            ids.insert(*m->id);
        if (!m->postId().isEmpty())
            posts.insert(postKey(*m));
    }
    MessageList kept;
    for (const auto &m : page) {
        if (m->id && !m->id->isEmpty()) {
            if (ids.contains(*m->id))
                continue;
            ids.insert(*m->id);
        }
        if (!m->postId().isEmpty()) {
            const QString key = postKey(*m);
            if (posts.contains(key))
                continue;
            posts.insert(key);
        }
        kept.push_back(m);
    }
    return kept;
}

qint64 historyRetryDelayMs(int attempt)
{
    // Attempt 3 gives 500 << 2 = 2000 ms. Anything below 1 counts as 1, and from 5 on the delay
    // stays at 8000 ms.
    const int n = std::clamp(attempt, 1, 5);
    return std::clamp<qint64>(500LL << (n - 1), 500, 8000);
}

} // namespace state
