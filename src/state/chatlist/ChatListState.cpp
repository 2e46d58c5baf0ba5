/*
 * Keeps the account's chat list in step with the backend and carries out what the user does to
 * whole chats: leaving, deleting, archiving, muting, pinning. The sign-in load shows the disk
 * snapshot first, then replaces it with the fetched list and starts the poll, whose ticks merge
 * later fetches into the rows. The archived and deleted ids live in two sets here, and a change to
 * them reaches the model only through setPlacement. Load and poll compare the session's generation
 * after a wait, so an answer that outlives clearSession is dropped.
 */
#include "state/chatlist/ChatListState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"
#include "state/stores/OverlayState.h"
#include "storage/PrefsStore.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcChatList, "app.state.chatlist")

namespace state {

namespace {
const QString kDeletedChatsKey = QStringLiteral("deleted.chats");
const QString kPinOrderKey = QStringLiteral("talvik_pin_order_v1");
} // namespace

ChatListState::ChatListState(
    StateContext &ctx, ChatStore &store, HistoryState &history, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_store(store)
    , m_history(history)
    , m_overlays(overlays)
    , m_chatsSnapshot(ctx.clock(), kChatsSnapshotMs, this, [this] { detach(persistChatsNow()); })
{
    // The poll runs while the window is in front.
    connect(&m_ctx, &StateContext::appForegroundChanged, this, [this] {
        // Back in front, the list is fetched at once instead of after a whole interval, since it
        // may have aged while the poll stood still.
        if (m_ctx.appForeground())
            startAutoSync(true);
        else
            stopAutoSync();
    });
}

// Brings back the pin order and the locally deleted chats; a missing key reads as an empty list.
// The archive is not read here: its ids come from the server's flags and the user's actions.
void ChatListState::restore()
{
    const AccountPrefs &prefs = m_ctx.accountPrefs();
    m_pinOrder = prefs.getStringList(kPinOrderKey).value_or(QStringList());
    const QStringList deleted = prefs.getStringList(kDeletedChatsKey).value_or(QStringList());
    m_deleted = QSet<QString>(deleted.begin(), deleted.end());
    model()->setPinOrder(m_pinOrder);
    model()->setPlacement(m_archived, m_deleted);
    m_ctx.bumpChats();
}

// The order is kept in the account's preferences only; the backend hears of a pin as a plain flag,
// through sendPrefs.
void ChatListState::setPinOrder(const QStringList &order)
{
    m_pinOrder = order;
    model()->setPinOrder(order);
    m_ctx.accountPrefs().setStringList(kPinOrderKey, order);
}

// ---- sync ----

void ChatListState::startAutoSync(bool immediate)
{
    // A start that is not allowed also stops a poll already running.
    if (m_ctx.disposed() || m_ctx.subWindow() || !m_ctx.signedIn()) {
        stopAutoSync();
        return;
    }
    // Load and foreground changes may both start the poll; cancelling first keeps it to one timer.
    m_autoSync.cancel();
    scheduleAutoSyncTick();
    if (immediate)
        detach(autoSyncTick());
}

void ChatListState::scheduleAutoSyncTick()
{
    m_autoSync = m_ctx.clock().after(kAutoSyncMs, this, [this] {
        scheduleAutoSyncTick(); // periodic: the next tick is armed before this one runs
        detach(autoSyncTick());
    });
}

void ChatListState::stopAutoSync()
{
    m_autoSync.cancel();
}

QCoro::Task<> ChatListState::autoSyncTick()
{
    // A tick that finds the previous one still waiting for the server is skipped, not queued; the
    // timer is already armed for the next.
    if (m_ctx.disposed() || m_autoSyncBusy)
        co_return;
    if (!m_ctx.signedIn()) {
        stopAutoSync();
        co_return;
    }
    if (!m_ctx.backend())
        co_return;
    // The object may be destroyed during the wait, so the busy flag is reset only if it still
    // exists.
    QPointer self(this);
    m_autoSyncBusy = true;
    co_await syncNow();
    if (self)
        m_autoSyncBusy = false;
}

QCoro::Task<> ChatListState::syncNow()
{
    if (!m_ctx.backend())
        co_return;
    // The open guild is refreshed beside the chat list once guilds exist.
    co_await refreshChats();
}

// Brings the pinned quotes in line with the given chats: one without a pinned id, or with an id
// but no quote, loses its entry. Entries of chats not in the list stay.
void ChatListState::applyPinnedQuotes(const std::vector<model::Chat> &chats)
{
    for (const auto &c : chats) {
        if (!c.pinnedMessageId.isEmpty() && c.pinned)
            m_store.pinnedByChat().insert(c.id, *c.pinned);
        else
            m_store.pinnedByChat().remove(c.id);
    }
}

QCoro::Task<> ChatListState::loadFromServer()
{
    QPointer self(this);
    const quint64 generation = m_generation;
    const QString userId = m_ctx.myUserId();
    // The pointer is tested first, because the other two conditions read members.
    auto alive = [&] { return self && m_generation == generation && !m_ctx.disposed(); };
    emit accountChosen(userId);
    if (auto *snapshots = m_ctx.snapshots())
        snapshots->use(userId);
    // The disk comes before any network step, so rows can show while the connection is being made.
    co_await restoreChatsFromDisk();
    if (!alive())
        co_return;
    ChatBackend *backend = m_ctx.backend();
    if (backend && !userId.isEmpty())
        co_await backend->setMyUserId(userId);
    if (!alive())
        co_return;
    // Detached: the load does not wait for the keys to be published.
    if (backend)
        detach(backend->publishE2eeKeys());
    if (backend)
        co_await backend->reconnect();
    if (!alive())
        co_return;
    m_store.setSavedChatId(userId.isEmpty() ? QString() : model::Chat::savedChatId(userId));
    if (backend) {
        auto fetched = co_await backend->fetchChats();
        if (!alive())
            co_return;
        noteLoad(fetched.ok(), fetched.message);
        if (fetched.ok()) {
            ChatList list = dedupeChats(std::move(*fetched.value), userId);
            markSaved(list, m_store.savedChatId());
            // The first load only adds to the archive set; taking ids out by the server's flag is
            // left to the poll.
            for (const auto &c : list) {
                if (c.archived)
                    m_archived.insert(c.id);
            }
            applyPinnedQuotes(list);
            // Placement goes in before the rows, because ChatListOrder asks for it when it decides
            // whether a row belongs to the list or the archive.
            model()->setPlacement(m_archived, m_deleted);
            setChats(list);
            persistChatsSnapshot();
        }
        // Reached after a failed fetch too: the list then counts as loaded with what it already
        // has, and the poll started below tries again.
        emit chatsMerged(true);
        m_ctx.bumpChats();
        m_chatsLoaded = true;
        emit chatsLoadedChanged();
        // The exchange empties the pending id before the signal goes out, so one request opens the
        // chat once.
        if (!m_pendingOpenChatId.isEmpty())
            emit openRequested(std::exchange(m_pendingOpenChatId, QString()));
        startAutoSync();
    }
}

// Signals and logs only when the error text changes. With three failed polls in a row the first
// sets the text and logs, the next two return early, and a later success empties it and signals
// again.
void ChatListState::noteLoad(bool ok, const QString &why)
{
    const QString text = ok ? QString() : l10n::tr(QStringLiteral("Не удалось обновить список чатов"));
    if (text == m_loadError)
        return;
    if (!ok)
        qCWarning(lcChatList).noquote().nospace() << "[ChatList] loading the chat list failed: " << why.simplified();
    m_loadError = text;
    emit loadErrorChanged();
}

QCoro::Task<> ChatListState::refreshChats()
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    auto fetched = co_await backend->fetchChats();
    if (!self || m_generation != generation || m_ctx.disposed())
        co_return;
    noteLoad(fetched.ok(), fetched.message);
    if (!fetched.ok())
        co_return;
    const QString userId = m_ctx.myUserId();
    ChatList fresh = dedupeChats(std::move(*fetched.value), userId);
    // Read after the wait, since the user may have switched chats while the request was under way.
    const QString viewing = m_store.isViewingChat(m_store.active()) ? m_store.active() : QString();
    const ChatList current = chats();
    ChatList merged = dedupeChats(mergePolledChats(current, std::move(fresh), viewing), userId);
    markSaved(merged, m_store.savedChatId());
    // A poll that brought nothing new ends here, without resetting rows or signalling a change.
    if (samePollSignature(current, merged))
        co_return;
    for (auto &c : merged) {
        bool archived = c.archived;
        // The user's own archiving wins until the server agrees. After archiving, the override is
        // true: a poll still saying false leaves the chat archived, the first one saying true
        // removes the override, and from then on the server's flag decides.
        if (const auto it = m_archiveOverrides.constFind(c.id); it != m_archiveOverrides.cend()) {
            if (*it == c.archived)
                m_archiveOverrides.remove(c.id);
            else
                archived = *it;
        }
        if (archived)
            m_archived.insert(c.id);
        else
            m_archived.remove(c.id);
    }
    applyPinnedQuotes(merged);
    model()->setPlacement(m_archived, m_deleted);
    setChats(merged);
    emit chatsMerged(false);
    m_ctx.bumpChats();
    emit listChanged();
}

void ChatListState::persistChatsSnapshot(bool immediate)
{
    // The pending delayed write is cancelled, as this one already saves the current list.
    if (immediate) {
        m_chatsSnapshot.cancel();
        detach(persistChatsNow());
        return;
    }
    m_chatsSnapshot.poke();
}

QCoro::Task<> ChatListState::persistChatsNow()
{
    SnapshotStore *snapshots = m_ctx.snapshots();
    if (!snapshots)
        co_return;
    // The whole list is turned into JSON before the wait, so later changes to the chats cannot mix
    // into this snapshot.
    std::vector<model::Json> list;
    list.reserve(chats().size());
    for (const auto &c : chats())
        list.push_back(c.toJson());
    co_await snapshots->saveChats(std::move(list));
}

QCoro::Task<> ChatListState::restoreChatsFromDisk()
{
    SnapshotStore *snapshots = m_ctx.snapshots();
    // The snapshot only fills an empty list. This is tested again after the read, so rows that
    // arrived meanwhile are not replaced by older ones.
    if (!snapshots || !chats().empty())
        co_return;
    QPointer self(this);
    const auto stored = co_await snapshots->loadChats();
    if (!self || !stored || stored->empty() || !chats().empty())
        co_return;
    ChatList list;
    list.reserve(stored->size());
    for (const auto &json : *stored) {
        if (auto chat = model::Chat::fromJson(json))
            list.push_back(std::move(*chat));
    }
    list = dedupeChats(std::move(list), m_ctx.myUserId());
    markSaved(list, m_store.savedChatId());
    setChats(list);
    m_ctx.bumpChats();
    emit listChanged();
}

// ---- whole-chat operations ----

bool ChatListState::iAmOwnerOf(const model::Chat &chat) const
{
    // Either source is enough: the owner id in the chat record, or the role in the administration
    // state when the record names nobody or somebody else.
    const QString me = m_ctx.myUserId();
    if (!chat.ownerId.isEmpty() && chat.ownerId == me)
        return true;
    const auto it = m_store.adminStates().constFind(chat.id);
    return it != m_store.adminStates().cend() && it->myRole == QLatin1String("owner");
}

// chatDropped goes out while the chat is still in the store, so its receivers can look it up; the
// active chat is dealt with after the row, members and history are gone.
void ChatListState::dropChatLocally(const QString &chatId)
{
    m_overlays.closeCtx();
    emit chatDropped(chatId);
    remove(chatId);
    m_store.adminStates().remove(chatId);
    m_store.members().remove(chatId);
    m_history.forget(chatId);
    m_ctx.bumpChats();
    reassignActive(chatId);
    emit listChanged();
}

void ChatListState::leaveChat(const QString &chatId)
{
    detach(leaveChatTask(chatId));
}

// Takes the id by value, as the caller's string may be gone when the task resumes. The row
// disappears before the server answers; on failure a refresh brings it back if the server still
// lists the chat.
QCoro::Task<> ChatListState::leaveChatTask(QString chatId)
{
    const model::Chat *found = find(chatId);
    if (!found)
        co_return;
    // A copy, because the found record does not outlive dropChatLocally.
    const model::Chat chat = *found;
    const bool isChannel = chat.kind == QLatin1String("channel");
    const QString me = m_ctx.myUserId();
    if ((!chat.ownerId.isEmpty() && chat.ownerId == me)
        || m_store.adminStates().value(chatId).myRole == QLatin1String("owner")) {
        co_await deleteOwnedChatTask(chatId);
        co_return;
    }
    dropChatLocally(chatId);
    ChatBackend *backend = m_ctx.backend();
    if (!backend) {
        m_ctx.showToast(
            l10n::tr(isChannel ? QStringLiteral("Вы отписались от канала") : QStringLiteral("Вы вышли из группы")));
        co_return;
    }
    QPointer self(this);
    // No word means the member was removed. The word "owner" means the server takes this user for
    // the owner, so the chat is deleted instead; any other word is a failure.
    const std::optional<QString> word = co_await backend->removeMember(chatId, me);
    if (!self)
        co_return;
    if (!word) {
        m_ctx.showToast(
            l10n::tr(isChannel ? QStringLiteral("Вы отписались от канала") : QStringLiteral("Вы вышли из группы")));
        co_return;
    }
    if (*word == QLatin1String("owner")) {
        const bool deleted = co_await backend->deleteOwnedGroup(chatId);
        if (!self)
            co_return;
        if (deleted) {
            m_ctx.showToast(l10n::tr(isChannel ? QStringLiteral("Канал удалён") : QStringLiteral("Группа удалена")));
        } else {
            m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось удалить")));
            detach(refreshChats());
        }
        co_return;
    }
    m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось выйти")));
    detach(refreshChats());
}

// Unlike leaving, this keeps the row until the server has confirmed. On success chatDropped is
// emitted twice, here and in dropChatLocally, so its receivers must bear the repeat. Without a
// backend the chat is just dropped locally.
QCoro::Task<> ChatListState::deleteOwnedChatTask(QString chatId)
{
    const model::Chat *found = find(chatId);
    if (!found)
        co_return;
    const model::Chat chat = *found;
    const bool isChannel = chat.kind == QLatin1String("channel");
    const bool owner = iAmOwnerOf(chat);
    m_overlays.closeCtx();
    emit chatDropped(chatId);
    if (ChatBackend *backend = m_ctx.backend()) {
        QPointer self(this);
        const bool deleted = co_await backend->deleteOwnedGroup(chatId);
        if (!self)
            co_return;
        if (!deleted) {
            if (owner) {
                m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось удалить")));
                detach(refreshChats());
            } else {
                // The user is not known to be the owner, so a refused deletion turns into leaving.
                co_await leaveChatTask(chatId);
            }
            co_return;
        }
    }
    dropChatLocally(chatId);
    m_ctx.showToast(l10n::tr(isChannel ? QStringLiteral("Канал удалён") : QStringLiteral("Группа удалена")));
}

void ChatListState::deleteChat(const QString &chatId)
{
    const model::Chat *chat = find(chatId);
    if (!chat) {
        m_overlays.closeCtx();
        return;
    }
    const bool direct = !chat->group && chat->kind != QLatin1String("channel") && chat->kind != QLatin1String("group");
    // A direct chat is only hidden: its id is stored in the preferences and nothing is sent to the
    // backend.
    if (direct) {
        m_archived.remove(chatId);
        m_deleted.insert(chatId);
        model()->setPlacement(m_archived, m_deleted);
        persistDeletedChats();
        m_ctx.bumpChats();
        reassignActive(chatId);
        m_overlays.closeCtx();
        m_ctx.showToast(l10n::tr(QStringLiteral("Чат удалён")));
        return;
    }
    // Only a chat with a known other owner is left straight away. With no owner named, deletion is
    // tried first and falls back to leaving.
    if (!iAmOwnerOf(*chat) && !chat->ownerId.isEmpty())
        detach(leaveChatTask(chatId));
    else
        detach(deleteOwnedChatTask(chatId));
}

void ChatListState::hideAsDeleted(const QString &chatId)
{
    m_archived.remove(chatId);
    m_deleted.insert(chatId);
    model()->setPlacement(m_archived, m_deleted);
    persistDeletedChats();
    m_ctx.bumpChats();
    reassignActive(chatId);
}

void ChatListState::reassignActive(const QString &chatId)
{
    if (m_store.active() == chatId)
        emit activeChatRemoved();
}

// The result may point into activeCopy, so the caller's variable must live as long as the pointer
// is used. An empty id matches no active record, even an empty one.
const model::Chat *ChatListState::chatOrActive(const QString &chatId, model::Chat &activeCopy) const
{
    if (const model::Chat *c = find(chatId))
        return c;
    activeCopy = m_store.activeChat();
    return activeCopy.id == chatId && !chatId.isEmpty() ? &activeCopy : nullptr;
}

// Sends all three flags together as they stand now, so callers change the local state first.
// Archiving a muted, unpinned chat sends true, true, false; a chat found nowhere goes out as
// neither muted nor pinned.
void ChatListState::sendPrefs(const QString &chatId)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        return;
    model::Chat copy;
    const model::Chat *chat = chatOrActive(chatId, copy);
    const bool mute = chat && chat->mute;
    const bool pin = chat && chat->pin;
    m_ctx.bg(QStringLiteral("setChatPrefs"), backend->setChatPrefs(chatId, m_archived.contains(chatId), mute, pin));
}

void ChatListState::archiveChat(const QString &chatId)
{
    m_archived.insert(chatId);
    m_archiveOverrides.insert(chatId, true);
    model()->setPlacement(m_archived, m_deleted);
    m_ctx.bumpChats();
    sendPrefs(chatId);
    reassignActive(chatId);
    m_overlays.closeCtx();
    m_ctx.showToast(l10n::tr(QStringLiteral("Чат перемещён в архив")));
}

void ChatListState::unarchiveChat(const QString &chatId)
{
    m_archived.remove(chatId);
    // Stored as false rather than removed: without an entry, the next poll that still says
    // archived would put the chat back.
    m_archiveOverrides.insert(chatId, false);
    model()->setPlacement(m_archived, m_deleted);
    m_ctx.bumpChats();
    sendPrefs(chatId);
    emit chatUnarchived(chatId);
    m_overlays.closeCtx();
    m_ctx.showToast(l10n::tr(QStringLiteral("Чат возвращён из архива")));
}

void ChatListState::unhideIfNeeded(const QString &chatId)
{
    // Both sets are changed first and the model is told once; a chat that was in neither costs no
    // update.
    bool changed = false;
    if (m_archived.remove(chatId)) {
        sendPrefs(chatId);
        changed = true;
    }
    if (m_deleted.remove(chatId)) {
        persistDeletedChats();
        changed = true;
    }
    if (changed) {
        model()->setPlacement(m_archived, m_deleted);
        m_ctx.bumpChats();
    }
}

void ChatListState::persistDeletedChats()
{
    m_ctx.accountPrefs().setStringList(kDeletedChatsKey, QStringList(m_deleted.begin(), m_deleted.end()));
}

void ChatListState::markUnread(const QString &chatId)
{
    // A real count is kept: 0 becomes 1, 5 stays 5.
    modify(chatId, [](model::Chat &c) {
        if (c.unread == 0)
            c.unread = 1;
    });
    if (auto *backend = m_ctx.backend())
        m_ctx.bg(QStringLiteral("markUnread"), backend->markUnread(chatId, true));
    m_overlays.closeCtx();
    emit listChanged();
}

void ChatListState::toggleMuteChat(const QString &chatId)
{
    // A chat that is open but not in the list has no row to modify, so its active record is
    // toggled instead.
    if (!modify(chatId, [](model::Chat &c) { c.mute = !c.mute; }))
        m_store.modifyActiveRecord(chatId, [](model::Chat &c) { c.mute = !c.mute; });
    m_ctx.bumpChats();
    sendPrefs(chatId);
    m_overlays.closeCtx();
    emit listChanged();
}

void ChatListState::togglePinChat(const QString &chatId)
{
    if (!modify(chatId, [](model::Chat &c) { c.pin = !c.pin; }))
        m_store.modifyActiveRecord(chatId, [](model::Chat &c) { c.pin = !c.pin; });
    m_ctx.bumpChats();
    sendPrefs(chatId);
    m_overlays.closeCtx();
    emit listChanged();
}

// ---- previews ----

void ChatListState::bumpPreview(const QString &chatId, const QString &text, bool mine, bool countUnread)
{
    const QString preview = mine ? ownPreview(text) : text;
    const QString time = m_ctx.nowTime();
    const qint64 unix = m_ctx.nowUnix();
    if (!find(chatId))
        return;
    // Front first, while the row still has its old time: the recency order keeps it where it is, and the
    // new time then moves it once. The other way round, a chat tied on the second with others moved twice.
    moveChatToFront(chatId);
    modify(chatId, [&](model::Chat &c) {
        c.prev = preview;
        c.time = time;
        c.timeUnix = unix;
        if (countUnread)
            ++c.unread;
    });
    m_ctx.bumpChats();
    persistChatsSnapshot();
    m_history.scheduleSnapshot(chatId);
}

void ChatListState::recomputePreview(const QString &chatId)
{
    // With no loaded messages the text is emptied but the time stays, so the chat keeps its place
    // in the order. A last message without a Unix time likewise leaves the old sort time.
    const MessageList *list = m_history.list(chatId);
    const bool listed = modify(chatId, [&](model::Chat &c) {
        if (!list || list->empty()) {
            c.prev.clear();
            return;
        }
        const model::Message &last = *list->back();
        const QString preview = msgPreview(last);
        c.prev = last.out ? ownPreview(preview) : preview;
        c.time = last.timeLabel();
        if (last.timeUnix > 0)
            c.timeUnix = last.timeUnix;
    });
    if (!listed)
        return;
    m_ctx.bumpChats();
    persistChatsSnapshot();
}

bool ChatListState::moveChatToFront(const QString &chatId)
{
    if (!m_store.moveToFront(chatId))
        return false;
    m_ctx.bumpChats();
    return true;
}

void ChatListState::clearSession()
{
    // Raised first, so a load or poll still waiting finds another generation and leaves the next
    // session's list alone.
    ++m_generation;
    stopAutoSync();
    m_chatsSnapshot.cancel();
    m_chatsLoaded = false;
    m_archived.clear();
    m_archiveOverrides.clear();
    // Clears only the memory; the ids in the account's preferences stay for the next restore().
    m_deleted.clear();
    m_pinOrder.clear();
    model()->setPinOrder({});
    model()->setPlacement(m_archived, m_deleted);
    m_pendingOpenChatId.clear();
    emit chatsLoadedChanged();
    // Takes away a load error left by the old session, and signals only if there was one.
    noteLoad(true, {});
}

} // namespace state
