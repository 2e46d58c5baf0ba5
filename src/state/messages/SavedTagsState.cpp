/*
 * Answers which messages of the open chat carry which tags, whether its pinned bar shows, and how
 * many comments the open thread has. Adding or removing a tag ends in persist(), which raises the
 * tag revision, saves and then signals. Derived results are built on request and reused while
 * their Memo key stays equal. The pin itself lives in ChatStore; only its dismissal is kept here.
 * restore() replaces the tags from the account's preferences, and clearSession() empties the
 * memory without writing to them.
 */
#include "state/messages/SavedTagsState.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/messages/SavedTagStore.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/OverlayState.h"

namespace state {

namespace {
// savedFilteredMsgs() returns a reference even when the chat has no list, so the empty list must
// outlive the call.
const MessageList kNoMessages;
}

SavedTagsState::SavedTagsState(
    StateContext &ctx, ChatStore &chats, HistoryState &history, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_overlays(overlays)
{
    // The pinned bar follows the open chat.
    connect(&chats, &ChatStore::activeChanged, this, &SavedTagsState::pinnedChanged);
}

const MessageList *SavedTagsState::activeList() const
{
    return m_history.list(m_chats.active());
}

void SavedTagsState::persist()
{
    // Raised before the signal: a reader that asks for usedSavedTags() on tagsChanged would
    // otherwise get the old memo.
    m_ctx.bumpTags();
    SavedTagStore::save(m_ctx.accountPrefs(), m_tags);
    emit tagsChanged();
}

void SavedTagsState::addSavedTagByIdx(int index, const QString &tag)
{
    const MessageList *list = activeList();
    if (!list || index < 0 || index >= int(list->size()))
        return;
    const auto &id = (*list)[size_t(index)]->id;
    // Tags are stored by message id, so a message without one has nothing to file them under.
    if (!id || id->isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Тег станет доступен после отправки")));
        return;
    }
    m_overlays.closeCtx();
    addSavedTag(*id, tag);
}

void SavedTagsState::addSavedTag(const QString &messageId, const QString &tag)
{
    // Creates an empty entry for an untagged message. It does not stay empty, since a new list
    // cannot contain the tag and one is added below.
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
    // The entry goes with its last tag, so removal leaves no id with an empty list behind.
    if (it->isEmpty())
        m_tags.erase(it);
    persist();
}

void SavedTagsState::setSavedTagFilter(std::optional<QString> tag)
{
    // No revision is raised for a filter change, because the filter's text is itself part of the
    // key in savedFilteredMsgs().
    m_filter = std::move(tag);
    emit tagsChanged();
}

void SavedTagsState::setSavedTagFilterText(const QString &tag)
{
    setSavedTagFilter(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
}

QStringList SavedTagsState::usedSavedTags()
{
    // The result depends on the messages, the tags and the open chat, so these make up the key.
    // Tags come out once each, in the order in which the messages first show them.
    const Memo key{m_ctx.msgsRev(), m_ctx.tagsRev(), 0, m_chats.active(), {}};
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
    // Without a filter the live list itself is returned, not a copy.
    if (!m_filter)
        return list ? *list : kNoMessages;
    const Memo key{m_ctx.msgsRev(), m_ctx.tagsRev(), 0, m_chats.active(), *m_filter};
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

// Gives positions in the unfiltered list: with tagged messages at rows 0 and 2 the result is 0, 2.
// It is empty both when nothing matches and when no filter is set.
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
    return m_chats.isSaved(m_chats.active());
}

// Joins chat and message, as in "c1:m5", so a dismissal holds for that pin alone and a pin of
// another message brings the bar back.
std::optional<QString> SavedTagsState::pinKey() const
{
    const QString active = m_chats.active();
    const auto it = m_chats.pinnedByChat().constFind(active);
    if (it == m_chats.pinnedByChat().cend())
        return std::nullopt;
    // A pin made without a message id borrows the id the chat record holds.
    const QString id = it->msgId.isEmpty() ? m_chats.activeChat().pinnedMessageId : it->msgId;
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
    return m_chats.pinnedByChat().value(m_chats.active());
}

void SavedTagsState::dismissPinnedBar()
{
    if (const auto key = pinKey()) {
        m_dismissed.insert(*key);
        emit pinnedChanged();
    }
}

void SavedTagsState::restorePinnedBar()
{
    if (const auto key = pinKey()) {
        m_dismissed.remove(*key);
        emit pinnedChanged();
    }
}

void SavedTagsState::setThreadRootId(const QString &id)
{
    if (id == m_threadRootId)
        return;
    m_threadRootId = id;
    emit tagsChanged();
}

bool SavedTagsState::inThreadView(const model::Message &message) const
{
    // The root opens its thread, its comments follow.
    return m_threadRootId.isEmpty() || message.threadRootId() == m_threadRootId
        || message.id.value_or(QString()) == m_threadRootId;
}

int SavedTagsState::threadCommentCount()
{
    const MessageList *list = activeList();
    // Tags do not affect the count, so their place stays 0. The list's length is included, so a
    // longer or shorter list is counted again even at the same message revision.
    const Memo key{m_ctx.msgsRev(), 0, list ? qsizetype(list->size()) : 0, m_chats.active(), m_threadRootId};
    if (key == m_threadKey)
        return m_threadCount;
    int count = 0;
    if (list) {
        for (const auto &m : *list) {
            // The root is in view but is not a comment: a root with three comments gives 3.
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
    // In C++ the remainder keeps the sign of n, so it is shifted into 0..9 and 0..99.
    const qint64 mod10 = ((n % 10) + 10) % 10;
    const qint64 mod100 = ((n % 100) + 100) % 100;
    if (mod10 == 1 && mod100 != 11)
        return one;
    // 22 takes the few form, but 12 falls in the excepted 12..14 and takes many. Likewise 21 takes
    // one, while 11 takes many.
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return few;
    return many;
}

void SavedTagsState::restore()
{
    // When nothing can be loaded, an empty map replaces the old tags, so none are carried over
    // from before.
    m_tags = SavedTagStore::load(m_ctx.accountPrefs()).value_or(QMap<QString, QStringList>());
    m_ctx.bumpTags();
    emit tagsChanged();
}

void SavedTagsState::clearSession()
{
    m_tags.clear();
    m_filter.reset();
    m_dismissed.clear();
    m_threadRootId.clear();
    // A fresh key makes the next request rebuild its result, which is why m_threadCount needs no
    // reset of its own.
    m_usedKey = m_filteredKey = m_threadKey = Memo();
    m_used.clear();
    m_filtered.clear();
    m_ctx.bumpTags();
    emit tagsChanged();
    emit pinnedChanged();
}

} // namespace state
