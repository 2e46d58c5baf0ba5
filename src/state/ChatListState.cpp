/*
 * Keeps the account's chat list in m_model and carries out what is done to whole chats: loading,
 * polling, archiving, deleting, leaving, pinning and previews. A session starts from the disk
 * snapshot, is replaced by the server's list and is then polled on a timer. The sets m_archived
 * and m_deleted decide where a chat is placed, and a change to them takes effect in the model only
 * through setPlacement. Work that waits on the backend or the disk can resume after this object is
 * gone or the session has ended, so it checks a QPointer, and the loads from the server also
 * compare m_generation, which clearSession raises.
 */
#include "state/ChatListState.h"

#include "state/AppState.h"
#include "state/ComposerState.h"
#include "state/HistoryState.h"
#include "state/MessagePreview.h"
#include "state/NavigationState.h"
#include "storage/PrefsStore.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcChatList, "app.state.chatlist")

namespace state {

namespace {
// Names under which the lists are stored in the account's preferences; under another name the
// values already saved would no longer be found.
const QString kDeletedChatsKey = QStringLiteral("deleted.chats");
const QString kPinOrderKey = QStringLiteral("talvik_pin_order_v1");
} // namespace

ChatListState::ChatListState(AppState &app)
    : QObject(&app)
    , m_app(app)
{ }

bool ChatListState::modify(const QString &id, const std::function<void(model::Chat &)> &change)
{
    return m_model.modifyChat(id, change);
}

void ChatListState::setChats(const std::vector<model::Chat> &chats)
{
    m_model.setChats(chats);
}

bool ChatListState::remove(const QString &id)
{
    return m_model.removeChat(id);
}

// Reads the pin order and the deleted chats; a missing entry counts as an empty list. The archived
// set is not stored here, it is filled from the server's chat records.
void ChatListState::restore()
{
    const AccountPrefs &prefs = m_app.accountPrefs();
    m_pinOrder = prefs.getStringList(kPinOrderKey).value_or(QStringList());
    const QStringList deleted = prefs.getStringList(kDeletedChatsKey).value_or(QStringList());
    m_deleted = QSet<QString>(deleted.begin(), deleted.end());
    m_model.setPinOrder(m_pinOrder);
    m_model.setPlacement(m_archived, m_deleted);
    m_app.bumpChats();
}

void ChatListState::setPinOrder(const QStringList &order)
{
    m_pinOrder = order;
    m_model.setPinOrder(order);
    m_app.accountPrefs().setStringList(kPinOrderKey, order);
}

// ---- sync ----

void ChatListState::startAutoSync(bool immediate)
{
    // Disposed, secondary-window and signed-out states end polling instead of starting it.
    if (m_app.disposed() || m_app.subWindow() || !m_app.signedIn()) {
        stopAutoSync();
        return;
    }
    // Cancelling first keeps a single timer chain when this is called again while polling.
    m_autoSync.cancel();
    scheduleAutoSyncTick();
    if (immediate)
        detach(autoSyncTick());
}

void ChatListState::scheduleAutoSyncTick()
{
    m_autoSync = m_app.clock().after(kAutoSyncMs, this, [this] {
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
    // The timer is armed again before a tick runs, so a sync slower than the interval would meet
    // the next one. The busy flag makes that later tick return at once.
    if (m_app.disposed() || m_autoSyncBusy)
        co_return;
    if (!m_app.signedIn()) {
        stopAutoSync();
        co_return;
    }
    if (!m_app.backend())
        co_return;
    QPointer self(this);
    m_autoSyncBusy = true;
    co_await syncNow();
    // The object may have been destroyed during the wait, so the flag is touched only while it
    // still exists.
    if (self)
        m_autoSyncBusy = false;
}

QCoro::Task<> ChatListState::syncNow()
{
    if (!m_app.backend())
        co_return;
    // The open guild is refreshed beside the chat list once guilds exist.
    co_await refreshChats();
}

// Updates the quotes of the chats passed in and leaves entries of other chats alone. A chat needs
// both a pinned message id and its content, otherwise its old quote is removed.
void ChatListState::applyPinnedQuotes(const std::vector<model::Chat> &chats)
{
    for (const auto &c : chats) {
        if (!c.pinnedMessageId.isEmpty() && c.pinned)
            m_pinnedByChat.insert(c.id, *c.pinned);
        else
            m_pinnedByChat.remove(c.id);
    }
}

// Runs in a fixed order: account storage, disk snapshot, user id, reconnect, fetch. After each
// wait alive() must hold, or the rest would write one session's data into the next. Without a
// backend it stops after the local steps, and the list is not marked as loaded.
QCoro::Task<> ChatListState::loadFromServer()
{
    QPointer self(this);
    const quint64 generation = m_generation;
    const QString userId = m_app.myUserId();
    auto alive = [&] { return self && m_generation == generation && !m_app.disposed(); };
    m_app.useAccount(userId);
    if (auto *snapshots = m_app.snapshots())
        snapshots->use(userId);
    co_await restoreChatsFromDisk();
    if (!alive())
        co_return;
    ChatBackend *backend = m_app.backend();
    if (backend && !userId.isEmpty())
        co_await backend->setMyUserId(userId);
    if (!alive())
        co_return;
    // Not awaited, so publishing the keys does not hold up the connection or the chat list.
    if (backend)
        detach(backend->publishE2eeKeys());
    if (backend)
        co_await backend->reconnect();
    if (!alive())
        co_return;
    m_savedChatId = userId.isEmpty() ? QString() : model::Chat::savedChatId(userId);
    if (backend) {
        auto fetched = co_await backend->fetchChats();
        if (!alive())
            co_return;
        // A failed fetch keeps the chats restored from disk; the list still counts as loaded, and
        // polling starts and can fill it later.
        if (fetched.ok()) {
            ChatList list = dedupeChats(std::move(*fetched.value), userId);
            markSaved(list, m_savedChatId);
            for (const auto &c : list) {
                if (c.archived)
                    m_archived.insert(c.id);
            }
            applyPinnedQuotes(list);
            // Placement goes in before the chats, so filters that run on the new list already ask
            // the updated sets.
            m_model.setPlacement(m_archived, m_deleted);
            setChats(list);
            persistChatsSnapshot();
        }
        seedDraftsFromChats(true);
        m_app.bumpChats();
        m_chatsLoaded = true;
        emit chatsLoadedChanged();
        m_app.notify();
        if (!m_pendingOpenChatId.isEmpty()) {
            // The pending id is cleared before the chat is opened, so the request is used once.
            const QString id = std::exchange(m_pendingOpenChatId, QString());
            m_app.nav()->openChat(id);
        }
        startAutoSync();
    }
}

// Fetches the list, merges it with the current one and applies the result only if something
// differs. The current chats are read after the wait, so changes made locally during the fetch
// take part in the merge.
QCoro::Task<> ChatListState::refreshChats()
{
    ChatBackend *backend = m_app.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    auto fetched = co_await backend->fetchChats();
    if (!self || m_generation != generation || m_app.disposed() || !fetched.ok())
        co_return;
    const QString userId = m_app.myUserId();
    ChatList fresh = dedupeChats(std::move(*fetched.value), userId);
    const QString viewing = m_app.nav()->isViewingChat(m_app.nav()->active()) ? m_app.nav()->active() : QString();
    ChatList merged = dedupeChats(mergePolledChats(chats(), std::move(fresh), viewing), userId);
    markSaved(merged, m_savedChatId);
    // With equal signatures the poll ends here: no placement, quote, draft or model update and no
    // notification.
    if (samePollSignature(chats(), merged))
        co_return;
    for (auto &c : merged) {
        bool archived = c.archived;
        // A local archive choice outranks the server until the server reports the same value.
        // After archiveChat stores true, a poll with archived false keeps the chat archived; the
        // first poll with archived true removes the override, and from then on the server's value
        // counts again.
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
    m_model.setPlacement(m_archived, m_deleted);
    setChats(merged);
    seedDraftsFromChats();
    m_app.bumpChats();
    m_app.notify();
}

// Copies server drafts into the composer's store. The open chat is skipped so that text being
// typed is not replaced, and an empty server draft leaves a local one in place. One-to-one chats
// with a peer id are skipped too, except the saved chat.
void ChatListState::seedDraftsFromChats(bool adoptActive)
{
    ComposerState *composer = m_app.composer();
    const QString active = m_app.nav()->active();
    for (const auto &c : chats()) {
        if (c.id == active || c.draft.isEmpty())
            continue;
        const bool direct = !c.group && !c.peerId.isEmpty();
        if (direct && !isSaved(c.id))
            continue;
        // A draft that merely repeats a message already sent is cleared here and on the server,
        // otherwise the sent text would come back as unsent.
        if (composer->isSentEcho(c.id, c.draft)) {
            composer->drafts().remove(c.id);
            if (auto *backend = m_app.backend())
                m_app.bg(QStringLiteral("setDraft"), backend->setDraft(c.id, QString()));
        } else {
            composer->drafts().insert(c.id, c.draft);
        }
    }
    // On the first load the open chat takes its stored draft, but only into an empty input that is
    // not editing a message.
    if (adoptActive && composer->draftText().isEmpty() && !composer->editing()) {
        const QString stored = composer->drafts().value(active);
        if (!stored.isEmpty()) {
            composer->setDraftText(stored);
            m_app.notify();
        }
    }
}

void ChatListState::persistChatsSnapshot(bool immediate)
{
    // Each call restarts the delay, so a burst of changes ends in one write, kChatsSnapshotMs
    // after the last of them.
    m_chatsSnapshotTimer.cancel();
    if (immediate) {
        detach(persistChatsNow());
        return;
    }
    m_chatsSnapshotTimer = m_app.clock().after(kChatsSnapshotMs, this, [this] { detach(persistChatsNow()); });
}

QCoro::Task<> ChatListState::persistChatsNow()
{
    SnapshotStore *snapshots = m_app.snapshots();
    if (!snapshots)
        co_return;
    // The whole list is turned into JSON before the wait, so later changes to the model do not
    // reach this write.
    std::vector<model::Json> list;
    list.reserve(chats().size());
    for (const auto &c : chats())
        list.push_back(c.toJson());
    co_await snapshots->saveChats(std::move(list));
}

void ChatListState::persistHistorySnapshot(const QString &chatId)
{
    SnapshotStore *snapshots = m_app.snapshots();
    const MessageList *list = m_app.history()->list(chatId);
    if (!snapshots || !list || list->empty())
        return;
    // Keeps at most the newest 60 messages: with 75 loaded, from is 15 and messages 15 to 74 are
    // copied; with 40 it is 0. The size test also keeps the unsigned subtraction from wrapping.
    const size_t from = list->size() > 60 ? list->size() - 60 : 0;
    std::vector<model::Message> last;
    last.reserve(list->size() - from);
    for (size_t i = from; i < list->size(); ++i)
        last.push_back(*(*list)[i]);
    detach(snapshots->saveHistory(chatId, std::move(last)));
}

// One delayed write per chat, restarted by each new call. The entry is dropped when the timer
// fires, so the map holds only the timers still pending.
void ChatListState::scheduleHistorySnapshot(const QString &chatId)
{
    m_historySnapshotTimers[chatId].cancel();
    m_historySnapshotTimers[chatId] = m_app.clock().after(kHistorySnapshotMs, this, [this, chatId] {
        m_historySnapshotTimers.remove(chatId);
        persistHistorySnapshot(chatId);
    });
}

QCoro::Task<> ChatListState::restoreChatsFromDisk()
{
    SnapshotStore *snapshots = m_app.snapshots();
    if (!snapshots || !chats().empty())
        co_return;
    QPointer self(this);
    const auto stored = co_await snapshots->loadChats();
    // The list is tested for emptiness again after the wait, because chats that arrived meanwhile
    // are newer than the snapshot and must not be overwritten.
    if (!self || !stored || stored->empty() || !chats().empty())
        co_return;
    ChatList list;
    list.reserve(stored->size());
    for (const auto &json : *stored) {
        // Records that cannot be parsed are skipped and the others are still restored.
        if (auto chat = model::Chat::fromJson(json))
            list.push_back(std::move(*chat));
    }
    list = dedupeChats(std::move(list), m_app.myUserId());
    markSaved(list, m_savedChatId);
    setChats(list);
    m_app.bumpChats();
    m_app.notify();
}

// ---- whole-chat operations ----

bool ChatListState::iAmOwnerOf(const model::Chat &chat) const
{
    const QString me = m_app.myUserId();
    if (!chat.ownerId.isEmpty() && chat.ownerId == me)
        return true;
    const auto it = m_app.nav()->adminStates().constFind(chat.id);
    return it != m_app.nav()->adminStates().cend() && it->myRole == QLatin1String("owner");
}

// Removes the chat and what is cached about it: admin state, members and messages. It does not
// tell the server; the callers do that before or after.
void ChatListState::dropChatLocally(const QString &chatId)
{
    m_app.nav()->closeCtx();
    m_app.nav()->closeModal();
    remove(chatId);
    m_app.nav()->adminStates().remove(chatId);
    m_app.nav()->members().remove(chatId);
    m_app.history()->forget(chatId);
    m_app.bumpChats();
    reassignActive(chatId);
    m_app.notify();
}

void ChatListState::leaveChat(const QString &chatId)
{
    detach(leaveChatTask(chatId));
}

// Takes the id by value, since the task outlives the call that started it. An owner is sent on to
// deletion; anyone else sees the chat vanish at once, and the server is asked afterwards.
QCoro::Task<> ChatListState::leaveChatTask(QString chatId)
{
    const model::Chat *found = find(chatId);
    if (!found)
        co_return;
    // A copy, because the pointer refers to a record that dropChatLocally removes.
    const model::Chat chat = *found;
    const bool isChannel = chat.kind == QLatin1String("channel");
    const QString me = m_app.myUserId();
    if ((!chat.ownerId.isEmpty() && chat.ownerId == me)
        || m_app.nav()->adminStates().value(chatId).myRole == QLatin1String("owner")) {
        co_await deleteOwnedChatTask(chatId);
        co_return;
    }
    dropChatLocally(chatId);
    ChatBackend *backend = m_app.backend();
    if (!backend) {
        m_app.showToast(isChannel ? QStringLiteral("Вы отписались от канала") : QStringLiteral("Вы вышли из группы"));
        co_return;
    }
    QPointer self(this);
    const std::optional<QString> word = co_await backend->removeMember(chatId, me);
    if (!self)
        co_return;
    // No value means success; otherwise the string names the reason for the refusal.
    if (!word) {
        m_app.showToast(isChannel ? QStringLiteral("Вы отписались от канала") : QStringLiteral("Вы вышли из группы"));
        co_return;
    }
    // The server knows this user as the owner although the local data did not, so the group is
    // deleted instead of left.
    if (*word == QLatin1String("owner")) {
        const bool deleted = co_await backend->deleteOwnedGroup(chatId);
        if (!self)
            co_return;
        if (deleted) {
            m_app.showToast(isChannel ? QStringLiteral("Канал удалён") : QStringLiteral("Группа удалена"));
        } else {
            m_app.showToast(QStringLiteral("Не удалось удалить"));
            // The chat is already gone locally, so the list is fetched again to match what the
            // server still has.
            detach(refreshChats());
        }
        co_return;
    }
    m_app.showToast(QStringLiteral("Не удалось выйти"));
    detach(refreshChats());
}

// Unlike leaving, this waits for the server's answer before dropping the chat, so a refusal leaves
// the list intact. Without a backend the chat is just removed locally.
QCoro::Task<> ChatListState::deleteOwnedChatTask(QString chatId)
{
    const model::Chat *found = find(chatId);
    if (!found)
        co_return;
    const model::Chat chat = *found;
    const bool isChannel = chat.kind == QLatin1String("channel");
    const bool owner = iAmOwnerOf(chat);
    m_app.nav()->closeCtx();
    m_app.nav()->closeModal();
    if (ChatBackend *backend = m_app.backend()) {
        QPointer self(this);
        const bool deleted = co_await backend->deleteOwnedGroup(chatId);
        if (!self)
            co_return;
        if (!deleted) {
            if (owner) {
                m_app.showToast(QStringLiteral("Не удалось удалить"));
                detach(refreshChats());
            } else {
                // The user is not known to be the owner, so a refused deletion turns into leaving.
                // leaveChatTask makes the same ownership test and therefore does not come back
                // here unless ownership changed during the wait.
                co_await leaveChatTask(chatId);
            }
            co_return;
        }
    }
    dropChatLocally(chatId);
    m_app.showToast(isChannel ? QStringLiteral("Канал удалён") : QStringLiteral("Группа удалена"));
}

void ChatListState::deleteChat(const QString &chatId)
{
    const model::Chat *chat = find(chatId);
    if (!chat) {
        m_app.nav()->closeCtx();
        return;
    }
    // A chat is one-to-one only if neither the group flag nor its kind says otherwise.
    const bool direct = !chat->group && chat->kind != QLatin1String("channel") && chat->kind != QLatin1String("group");
    if (direct) {
        m_archived.remove(chatId);
        // A one-to-one chat is only hidden: its id is stored as deleted while its record and
        // messages stay, and unhideIfNeeded can bring it back.
        m_deleted.insert(chatId);
        m_model.setPlacement(m_archived, m_deleted);
        persistDeletedChats();
        m_app.bumpChats();
        reassignActive(chatId);
        m_app.nav()->closeCtx();
        m_app.showToast(QStringLiteral("Чат удалён"));
        return;
    }
    // Leaves only when another owner is known. With an empty owner id deletion is tried first, and
    // deleteOwnedChatTask falls back to leaving if the server refuses.
    if (!iAmOwnerOf(*chat) && !chat->ownerId.isEmpty())
        detach(leaveChatTask(chatId));
    else
        detach(deleteOwnedChatTask(chatId));
}

// Closes the chat if it is the open one; no other chat is selected in its place.
void ChatListState::reassignActive(const QString &chatId)
{
    if (m_app.nav()->active() == chatId) {
        m_app.nav()->setActive(QString());
        m_app.setChatVisible(false);
    }
}

// Looks in the list first, then at the open chat, which may not be listed. The result can point
// into activeCopy, so the caller's object must live as long as the pointer is used.
const model::Chat *ChatListState::chatOrActive(const QString &chatId, model::Chat &activeCopy) const
{
    if (const model::Chat *c = find(chatId))
        return c;
    activeCopy = m_app.nav()->activeChat();
    return activeCopy.id == chatId && !chatId.isEmpty() ? &activeCopy : nullptr;
}

// Sends archive, mute and pin together as they stand now, so callers must change the local state
// first. For a chat found nowhere, mute and pin go out as false.
void ChatListState::sendPrefs(const QString &chatId)
{
    ChatBackend *backend = m_app.backend();
    if (!backend)
        return;
    model::Chat copy;
    const model::Chat *chat = chatOrActive(chatId, copy);
    const bool mute = chat && chat->mute;
    const bool pin = chat && chat->pin;
    m_app.bg(QStringLiteral("setChatPrefs"), backend->setChatPrefs(chatId, m_archived.contains(chatId), mute, pin));
}

void ChatListState::archiveChat(const QString &chatId)
{
    m_archived.insert(chatId);
    // Remembers the choice for refreshChats, so a poll answered with the older state does not undo
    // it.
    m_archiveOverrides.insert(chatId, true);
    m_model.setPlacement(m_archived, m_deleted);
    m_app.bumpChats();
    sendPrefs(chatId);
    reassignActive(chatId);
    m_app.nav()->closeCtx();
    m_app.showToast(QStringLiteral("Чат перемещён в архив"));
}

void ChatListState::unarchiveChat(const QString &chatId)
{
    m_archived.remove(chatId);
    m_archiveOverrides.insert(chatId, false);
    m_model.setPlacement(m_archived, m_deleted);
    m_app.bumpChats();
    sendPrefs(chatId);
    m_app.nav()->closeCtx();
    m_app.showToast(QStringLiteral("Чат возвращён из архива"));
}

void ChatListState::unhideIfNeeded(const QString &chatId)
{
    bool changed = false;
    // remove returns true only if the id was in the set, so a chat that was not hidden causes no
    // request, no write and no update.
    if (m_archived.remove(chatId)) {
        sendPrefs(chatId);
        changed = true;
    }
    if (m_deleted.remove(chatId)) {
        persistDeletedChats();
        changed = true;
    }
    if (changed) {
        m_model.setPlacement(m_archived, m_deleted);
        m_app.bumpChats();
    }
}

void ChatListState::persistDeletedChats()
{
    m_app.accountPrefs().setStringList(kDeletedChatsKey, QStringList(m_deleted.begin(), m_deleted.end()));
}

void ChatListState::markUnread(const QString &chatId)
{
    modify(chatId, [](model::Chat &c) {
        // An existing count is kept; only 0 becomes 1.
        if (c.unread == 0)
            c.unread = 1;
    });
    if (auto *backend = m_app.backend())
        m_app.bg(QStringLiteral("markUnread"), backend->markUnread(chatId, true));
    m_app.nav()->closeCtx();
    m_app.notify();
}

void ChatListState::toggleMuteChat(const QString &chatId)
{
    // A chat missing from the list can still be open, and then its record in navigation is changed
    // instead. sendPrefs finds it there through chatOrActive.
    if (!modify(chatId, [](model::Chat &c) { c.mute = !c.mute; }))
        m_app.nav()->modifyActiveRecord(chatId, [](model::Chat &c) { c.mute = !c.mute; });
    m_app.bumpChats();
    sendPrefs(chatId);
    m_app.nav()->closeCtx();
    m_app.notify();
}

void ChatListState::togglePinChat(const QString &chatId)
{
    if (!modify(chatId, [](model::Chat &c) { c.pin = !c.pin; }))
        m_app.nav()->modifyActiveRecord(chatId, [](model::Chat &c) { c.pin = !c.pin; });
    m_app.bumpChats();
    sendPrefs(chatId);
    m_app.nav()->closeCtx();
    m_app.notify();
}

// ---- previews ----

void ChatListState::bumpPreview(const QString &chatId, const QString &text, bool mine, bool countUnread)
{
    const QString preview = mine ? ownPreview(text) : text;
    const QString time = m_app.nowTime();
    const qint64 unix = m_app.nowUnix();
    const bool listed = modify(chatId, [&](model::Chat &c) {
        c.prev = preview;
        c.time = time;
        c.timeUnix = unix;
        if (countUnread)
            ++c.unread;
    });
    // For a chat not in the list nothing is reordered or saved.
    if (!listed)
        return;
    // Chats with equal times are shown in model order, so the front row wins a tie within the same
    // second.
    moveChatToFront(chatId);
    m_app.bumpChats();
    persistChatsSnapshot();
    scheduleHistorySnapshot(chatId);
}

void ChatListState::recomputePreview(const QString &chatId)
{
    const MessageList *list = m_app.history()->list(chatId);
    const bool listed = modify(chatId, [&](model::Chat &c) {
        // With no messages only the text is cleared; the chat keeps its time and so its place in
        // the list.
        if (!list || list->empty()) {
            c.prev.clear();
            return;
        }
        const model::Message &last = *list->back();
        const QString preview = msgPreview(last);
        c.prev = last.out ? ownPreview(preview) : preview;
        c.time = last.timeLabel();
        // A last message without a time leaves the old value, so the chat does not lose its
        // sorting time.
        if (last.timeUnix > 0)
            c.timeUnix = last.timeUnix;
    });
    if (!listed)
        return;
    m_app.bumpChats();
    persistChatsSnapshot();
}

bool ChatListState::moveChatToFront(const QString &chatId)
{
    if (!m_model.moveToFront(chatId))
        return false;
    m_app.bumpChats();
    return true;
}

void ChatListState::clearSession()
{
    // Raised first, so a load or refresh still waiting sees another generation when it resumes and
    // stops.
    ++m_generation;
    stopAutoSync();
    m_chatsSnapshotTimer.cancel();
    for (auto &t : m_historySnapshotTimers)
        t.cancel();
    m_historySnapshotTimers.clear();
    m_model.clear();
    m_chatsLoaded = false;
    m_savedChatId.clear();
    m_archived.clear();
    m_archiveOverrides.clear();
    m_deleted.clear();
    m_pinOrder.clear();
    m_model.setPinOrder({});
    m_model.setPlacement(m_archived, m_deleted);
    m_pinnedByChat.clear();
    m_pendingOpenChatId.clear();
    // Emitted last, when listeners that read the state find all of it emptied.
    emit chatsLoadedChanged();
}

} // namespace state
