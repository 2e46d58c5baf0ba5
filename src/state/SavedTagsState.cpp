/*
 * Keeps the tags put on messages, the filter by one tag, the dismissed pinned bars and the thread
 * root that narrows the view. m_tags maps a message id to its tags; restore loads it and persist
 * writes it back after a change. Results derived from the open chat's messages are cached under
 * Memo keys made of revision counters, the chat id and the filter or root, so a change to the tags
 * has to go through bumpTags or the old result would be returned.
 */
#include "state/SavedTagsState.h"

#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/HistoryState.h"
#include "state/NavigationState.h"
#include "state/OverlayState.h"
#include "state/SavedTagStore.h"

namespace state {

namespace {
const MessageList kNoMessages;
}

SavedTagsState::SavedTagsState(AppState &app)
    : QObject(&app)
    , m_app(app)
{
    // The pinned bar follows the open chat.
    connect(app.nav(), &NavigationState::activeChanged, this, &SavedTagsState::pinnedChanged);
}

const MessageList *SavedTagsState::activeList() const
{
    return m_app.history()->list(m_app.nav()->active());
}

void SavedTagsState::persist()
{
    // The revision goes up before the signal, so a receiver that reads the derived lists at once
    // does not get cached ones.
    m_app.bumpTags();
    SavedTagStore::save(m_app.accountPrefs(), m_tags);
    emit tagsChanged();
    m_app.notify();
}

void SavedTagsState::addSavedTagByIdx(int index, const QString &tag)
{
    const MessageList *list = activeList();
    if (!list || index < 0 || index >= int(list->size()))
        return;
    const auto &id = (*list)[size_t(index)]->id;
    // Tags are stored under the message id, so a message that has none yet cannot be tagged.
    if (!id || id->isEmpty()) {
        m_app.showToast(QStringLiteral("Тег станет доступен после отправки"));
        return;
    }
    m_app.overlays()->closeCtx(false);
    addSavedTag(*id, tag);
}

void SavedTagsState::addSavedTag(const QString &messageId, const QString &tag)
{
    // Creates an empty entry for a new id. The early return leaves none behind, since a tag can
    // only be found in an entry that was there before.
    QStringList &tags = m_tags[messageId];
    if (tags.contains(tag))
        return;
    tags << tag;
    persist();
}

void SavedTagsState::removeSavedTag(const QString &messageId, const QString &tag)
{
    const auto it = m_tags.find(messageId);
    if (it == m_tags.end() || !it->contains(tag))
        return;
    it->removeAll(tag);
    // Messages without tags are taken out of the map, so they are not saved as empty lists.
    if (it->isEmpty())
        m_tags.erase(it);
    persist();
}

void SavedTagsState::setSavedTagFilter(std::optional<QString> tag)
{
    // No bumpTags is needed, because the filter itself is part of the key in savedFilteredMsgs.
    m_filter = std::move(tag);
    emit tagsChanged();
    m_app.notify();
}

void SavedTagsState::setSavedTagFilterText(const QString &tag)
{
    setSavedTagFilter(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
}

// Lists each tag of the open chat once, in order of first appearance: messages tagged [a, b] and
// [b, c] give a, b, c.
QStringList SavedTagsState::usedSavedTags()
{
    const Memo key{m_app.msgsRev(), m_app.tagsRev(), 0, m_app.nav()->active(), {}};
    if (key == m_usedKey)
        return m_used;
    m_used.clear();
    if (const MessageList *list = activeList()) {
        for (const auto &m : *list) {
            if (!m->id)
                continue;
            for (const QString &tag : m_tags.value(*m->id)) {
                if (!m_used.contains(tag))
                    m_used << tag;
            }
        }
    }
    m_usedKey = key;
    return m_used;
}

const MessageList &SavedTagsState::savedFilteredMsgs()
{
    const MessageList *list = activeList();
    // Without a filter the chat's own list is returned uncopied; kNoMessages gives the reference
    // something to refer to when there is no list.
    if (!m_filter)
        return list ? *list : kNoMessages;
    const Memo key{m_app.msgsRev(), m_app.tagsRev(), 0, m_app.nav()->active(), *m_filter};
    if (key == m_filteredKey)
        return m_filtered;
    m_filtered.clear();
    if (list) {
        for (const auto &m : *list) {
            if (m->id && m_tags.value(*m->id).contains(*m_filter))
                m_filtered.push_back(m);
        }
    }
    m_filteredKey = key;
    return m_filtered;
}

// The indexes refer to the full message list: matches at places 1 and 4 give 1 and 4. The result
// is also empty when no filter is set, so that does not mean that nothing matched.
QList<int> SavedTagsState::savedVisibleIndexes() const
{
    QList<int> out;
    const MessageList *list = activeList();
    if (!m_filter || !list)
        return out;
    for (size_t i = 0; i < list->size(); ++i) {
        const auto &id = (*list)[i]->id;
        if (id && m_tags.value(*id).contains(*m_filter))
            out << int(i);
    }
    return out;
}

bool SavedTagsState::isSavedActive() const
{
    return m_app.chatList()->isSaved(m_app.nav()->active());
}

// Joins chat and pinned message, as in "c1:m5". Pinning m9 later makes a new key, so the bar
// appears again although "c1:m5" was dismissed.
std::optional<QString> SavedTagsState::pinKey() const
{
    const QString active = m_app.nav()->active();
    const auto it = m_app.chatList()->pinnedByChat().constFind(active);
    if (it == m_app.chatList()->pinnedByChat().cend())
        return std::nullopt;
    // A pinned quote without a message id borrows the one from the chat record.
    const QString id = it->msgId.isEmpty() ? m_app.nav()->activeChat().pinnedMessageId : it->msgId;
    return active + QLatin1Char(':') + id;
}

bool SavedTagsState::pinnedDismissed() const
{
    const auto key = pinKey();
    return key && m_dismissed.contains(*key);
}

bool SavedTagsState::hasPinned() const
{
    return pinKey() && !pinnedDismissed();
}

std::optional<model::ReplyQuote> SavedTagsState::pinned() const
{
    if (!hasPinned())
        return std::nullopt;
    return m_app.chatList()->pinnedByChat().value(m_app.nav()->active());
}

void SavedTagsState::dismissPinnedBar()
{
    if (const auto key = pinKey()) {
        m_dismissed.insert(*key);
        emit pinnedChanged();
        m_app.notify();
    }
}

void SavedTagsState::restorePinnedBar()
{
    if (const auto key = pinKey()) {
        m_dismissed.remove(*key);
        emit pinnedChanged();
        m_app.notify();
    }
}

void SavedTagsState::setThreadRootId(const QString &id)
{
    if (id == m_threadRootId)
        return;
    m_threadRootId = id;
    emit tagsChanged();
    m_app.notify();
}

bool SavedTagsState::inThreadView(const model::Message &message) const
{
    // With no thread root set, every message passes.
    return m_threadRootId.isEmpty() || message.threadRootId == m_threadRootId;
}

int SavedTagsState::threadCommentCount()
{
    const MessageList *list = activeList();
    // Tags do not affect the count, so their revision is left at 0; the list's size is part of the
    // key as well.
    const Memo key{m_app.msgsRev(), 0, list ? qsizetype(list->size()) : 0, m_app.nav()->active(), m_threadRootId};
    if (key == m_threadKey)
        return m_threadCount;
    int count = 0;
    if (list) {
        for (const auto &m : *list) {
            // The root message is not counted among its own comments. With no root set, the same
            // test leaves out messages without an id.
            if (inThreadView(*m) && m->id.value_or(QString()) != m_threadRootId)
                ++count;
        }
    }
    m_threadKey = key;
    m_threadCount = count;
    return count;
}

QString SavedTagsState::plural(qint64 n, const QString &one, const QString &few, const QString &many)
{
    // Adding the modulus brings negative remainders into range, so -1 gives 9. Of the results, 21
    // takes the first form, 22 the second, and 5, 11 and 12 the third, as Russian numerals
    // require.
    const qint64 mod10 = ((n % 10) + 10) % 10;
    const qint64 mod100 = ((n % 100) + 100) % 100;
    if (mod10 == 1 && mod100 != 11)
        return one;
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return few;
    return many;
}

void SavedTagsState::restore()
{
    // If nothing can be loaded, the map becomes empty and no earlier tags remain.
    m_tags = SavedTagStore::load(m_app.accountPrefs()).value_or(QMap<QString, QStringList>());
    m_app.bumpTags();
    emit tagsChanged();
}

void SavedTagsState::clearSession()
{
    m_tags.clear();
    m_filter.reset();
    m_dismissed.clear();
    m_threadRootId.clear();
    // The keys are reset with their results, so an old count or list cannot match in the next
    // session.
    m_usedKey = m_filteredKey = m_threadKey = Memo();
    m_used.clear();
    m_filtered.clear();
    m_app.bumpTags();
    emit tagsChanged();
    emit pinnedChanged();
}

} // namespace state
