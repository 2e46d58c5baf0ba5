/*
 * Drives the profile's media browser: it finds the chat behind the shown profile, feeds that
 * chat's messages to the item model and carries out selection, deletion, forwarding, playback and
 * opening on them. Opening the "profile" modal starts the feed; afterwards changes of messages,
 * tab, query or chat rebuild it, and closing empties it. Items are addressed by string keys that
 * are resolved against the current history at each use. Deletions take effect locally first and
 * are undone if the service refuses. The mini chat's draft, position and sending are kept here as
 * well.
 */
#include "state/profiles/ProfileState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/media/PlaybackState.h"
#include "state/media/ViewerState.h"
#include "state/messages/ForwardState.h"
#include "state/messages/JumpState.h"
#include "state/navigation/ChatWindowPorts.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "util/Handles.h"
#include "util/InviteLinks.h"

#include <QLoggingCategory>
#include <QPointer>

// The category is defined in another source file; this makes it usable here.
Q_DECLARE_LOGGING_CATEGORY(lcAppState)

namespace state {

ProfileState::ProfileState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
    NavigationState &nav, ProfileLookup &lookup, ForwardState &forward, JumpState &jumps, PlaybackState &playback,
    ViewerState &viewer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_nav(nav)
    , m_lookup(lookup)
    , m_forward(forward)
    , m_jumps(jumps)
    , m_playback(playback)
    , m_viewer(viewer)
{
    connect(&nav, &NavigationState::overlaysChanged, this, &ProfileState::onModalChanged);
    // lookupChanged also carries the profile tab, so a tab switch reaches the item model through
    // this connection.
    connect(&lookup, &ProfileLookup::lookupChanged, this, [this] {
        if (m_profileOpen)
            refreshItems();
    });
    connect(&ctx, &StateContext::msgsRevChanged, this, [this] {
        if (m_profileOpen)
            refreshItems();
    });
    // The chat list changes often, so a rebuild is made just when the profile now resolves to a
    // different chat, for example when a first message turns a draft into a listed chat.
    connect(&ctx, &StateContext::chatsRevChanged, this, [this] {
        if (m_profileOpen && profileChatId() != m_shownChatId)
            refreshItems();
    });
}

ProfileState::~ProfileState() = default;

// The key under which selection and item actions refer to a message. One without a service id
// falls back on its sequence number: seq 42 gives "seq:42". The prefix keeps it apart from a plain
// id.
QString ProfileState::profKey(const model::Message &message)
{
    if (message.id && !message.id->isEmpty())
        return *message.id;
    return QStringLiteral("seq:") + QString::number(message.seq);
}

// Zero selected shows the prompt to choose items, since selection mode can stay on with nothing
// picked.
QString ProfileState::selectionLabelFor(int count)
{
    if (count <= 0)
        return l10n::tr(QStringLiteral("Выберите элементы"));
    return QString::number(count) + u' '
        + l10n::plural(count, QStringLiteral("элемент"), QStringLiteral("элемента"), QStringLiteral("элементов"));
}

QString ProfileState::deletedLabelFor(int count)
{
    return QString::number(count) + u' '
        + l10n::plural(count, QStringLiteral("сообщение удалено"), QStringLiteral("сообщения удалено"),
            QStringLiteral("сообщений удалено"));
}

// The own profile maps to the saved-messages chat, another user's to the first non-group chat with
// that peer. An empty result means there is no chat yet, and the actions below then do nothing or
// start a draft.
QString ProfileState::profileChatId() const
{
    const auto &userId = m_nav.profileUserId();
    if (!userId || m_lookup.viewingOwnProfile())
        return m_chatList.savedChatId();
    for (const model::Chat &c : m_chatList.chats()) {
        if (!c.group && c.peerId == *userId)
            return c.id;
    }
    return {};
}

MessageList ProfileState::profileMsgs() const
{
    const QString id = profileChatId();
    const MessageList *list = id.isEmpty() ? nullptr : m_history.list(id);
    return list ? *list : MessageList();
}

// Walks the history and not the selection, so the result is in chat order, and keys whose message
// is gone drop out.
MessageList ProfileState::selectedMessages() const
{
    MessageList out;
    for (const MessagePtr &m : profileMsgs()) {
        if (m && m_selection.contains(profKey(*m)))
            out.push_back(m);
    }
    return out;
}

// Null when the key no longer matches a loaded message; callers have to check.
MessagePtr ProfileState::messageByKey(const QString &key) const
{
    for (const MessagePtr &m : profileMsgs()) {
        if (m && profKey(*m) == key)
            return m;
    }
    return {};
}

void ProfileState::setSelection(bool on, QSet<QString> keys)
{
    if (on == m_selecting && keys == m_selection)
        return;
    // Collects the keys whose state flips, so the model can update just those rows. Going from {a,
    // b} to {b, c}, the union is {a, b, c}; b is in both and is removed, which leaves {a, c}.
    QSet<QString> changed = m_selection;
    changed.unite(keys);
    for (const QString &k : m_selection)
        if (keys.contains(k))
            changed.remove(k);
    m_selecting = on;
    m_selection = std::move(keys);
    // The model is updated before the signal, so a view reacting to it finds the rows already
    // right.
    m_items.selectionChanged(m_selection, changed);
    emit selectionChanged();
}

void ProfileState::enterProfileSelection(const QString &key)
{
    m_nav.closeCtx();
    setSelection(true, {key});
}

void ProfileState::toggleProfileSel(const QString &key)
{
    QSet<QString> keys = m_selection;
    if (!keys.remove(key))
        keys.insert(key);
    // The mode is passed on unchanged: taking the last key off leaves selection mode on with an
    // empty set.
    setSelection(m_selecting, std::move(keys));
}

void ProfileState::exitProfileSelection()
{
    setSelection(false, {});
}

void ProfileState::deleteProfileSel()
{
    // Taken before leaving selection mode, which empties the keys this is built from.
    const MessageList taken = selectedMessages();
    exitProfileSelection();
    const QString chatId = profileChatId();
    if (taken.empty() || chatId.isEmpty())
        return;
    detach(deleteMessages(chatId, taken, true));
}

void ProfileState::forwardProfileSel()
{
    const MessageList taken = selectedMessages();
    exitProfileSelection();
    if (taken.empty())
        return;
    // Resolved before the modal closes, since it depends on which user's profile is being shown.
    const QString chatId = profileChatId();
    m_nav.closeModal();
    m_forward.beginForward(taken, chatId);
}

void ProfileState::deleteProfileMessage(const MessagePtr &message, bool silent)
{
    const QString chatId = profileChatId();
    if (!message || chatId.isEmpty())
        return;
    detach(deleteMessages(chatId, {message}, silent));
}

// Removes the messages from the local history at once, then asks the service for each in turn.
// Refused ones are put back, and one toast sums up the whole run. The arguments are by value
// because they are needed after the waits.
QCoro::Task<> ProfileState::deleteMessages(QString chatId, MessageList messages, bool silent)
{
    // Where each one stood, so a refused one goes back in its place.
    std::vector<std::pair<MessagePtr, qint64>> removed;
    if (const MessageList *list = m_history.list(chatId)) {
        for (const MessagePtr &m : messages) {
            // The sequence number of the nearest message before this one; -1 means it stood first.
            // For 10, 11, 12, deleting just 12 gives 11.
            qint64 before = -1;
            for (const MessagePtr &other : *list) {
                if (other == m)
                    break;
                before = other ? other->seq : before;
            }
            // A message that was not in the list is left out here, so it is neither sent to the
            // service nor counted.
            if (m_history.removeRecord(chatId, m.get()))
                removed.emplace_back(m, before);
        }
    }
    if (!removed.empty()) {
        m_ctx.bumpMsgs();
        m_chatList.recomputePreview(chatId);
    }
    QPointer self(this);
    const quint64 session = m_session;
    int done = 0;
    bool refused = false;
    ChatBackend *backend = m_ctx.backend();
    for (const auto &[m, before] : removed) {
        const QString id = m->id.value_or(QString());
        if (id.isEmpty() || !backend) {
            ++done; // never on the service: gone on this device only
            continue;
        }
        const auto result = co_await backend->deleteMessage(chatId, id);
        // After a sign-out the rest is dropped: putting messages back or showing a toast would
        // land in another session.
        if (!self || session != m_session)
            co_return;
        if (result.ok()) {
            ++done;
            continue;
        }
        // Line breaks in the service's message become spaces, so the entry stays on one log line.
        qCWarning(lcAppState).noquote().nospace()
            << "[AppState] deleteMessage failed: " << QString(result.message).replace(QLatin1Char('\n'), u' ');
        putBack(chatId, m, before);
        refused = true;
    }
    // One refusal decides the toast even if other deletions succeeded. The preview is computed
    // again because a restored message may be the chat's latest.
    if (refused) {
        m_ctx.bumpMsgs();
        m_chatList.recomputePreview(chatId);
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось удалить сообщение")));
    } else if (done > 0) {
        // The silent flag picks the wording, not whether a toast appears: set, it shows the count.
        m_ctx.showToast(silent ? deletedLabelFor(done) : l10n::tr(QStringLiteral("Сообщение удалено")));
    }
    // Also runs when some were refused, because those that did go must leave the stored snapshot
    // too.
    if (done > 0)
        m_history.scheduleSnapshot(chatId);
}

// Works on a copy of the current list, which may have changed while the service was asked. With
// afterSeq 11 and a list of 10, 11, 13, the message goes in between 11 and 13.
void ProfileState::putBack(const QString &chatId, const MessagePtr &message, qint64 afterSeq)
{
    const MessageList *list = m_history.list(chatId);
    MessageList next = list ? *list : MessageList();
    // Compares the pointer, so the same message object is not inserted twice.
    if (std::find(next.begin(), next.end(), message) != next.end())
        return;
    auto at = next.begin();
    if (afterSeq >= 0) {
        at = std::find_if(
            next.begin(), next.end(), [afterSeq](const MessagePtr &m) { return m && m->seq == afterSeq; });
        // If the message it followed is gone meanwhile, it goes to the end. Without such a message
        // (-1) it goes to the front.
        at = at == next.end() ? next.end() : at + 1;
    }
    next.insert(at, message);
    m_history.setList(chatId, std::move(next));
}

void ProfileState::forwardProfileMessage(const MessagePtr &message)
{
    const QString chatId = profileChatId();
    if (!message || chatId.isEmpty())
        return;
    m_nav.closeModal();
    m_forward.beginForward({message}, chatId);
}

void ProfileState::jumpToProfileMessage(const MessagePtr &message)
{
    const QString chatId = profileChatId();
    if (!message || chatId.isEmpty())
        return;
    m_nav.closeModal();
    m_nav.openChat(chatId);
    // A message without a service id cannot be targeted; the chat then just opens.
    if (message->id && !message->id->isEmpty()) {
        m_jumps.setJumpTarget(*message->id);
        m_jumps.setHighlight(*message->id);
    }
}

void ProfileState::playProfileItem(const QString &key, int fileIndex)
{
    const QString chatId = profileChatId();
    const MessagePtr message = messageByKey(key);
    if (!message || chatId.isEmpty())
        return;
    // A file index of 0 or more selects a music file and takes precedence over voice and circle.
    // Other kinds of message do nothing here.
    if (fileIndex >= 0)
        m_playback.playMusicFile(message, fileIndex, chatId);
    else if (message->voice)
        m_playback.playVoiceMessage(message, chatId);
    else if (message->circle)
        m_playback.playCircleMessage(message, chatId);
}

void ProfileState::openProfileItem(const QString &key, int fileIndex)
{
    const MessagePtr message = messageByKey(key);
    // The viewer gets the profile's whole message list, not just the items left by the tab and the
    // search text.
    if (message)
        m_viewer.openMediaViewerIn(profileMsgs(), message, fileIndex);
}

void ProfileState::openProfileFile(const QString &key, int fileIndex)
{
    const MessagePtr message = messageByKey(key);
    // The index comes from the view and the message may have changed since, so it is checked
    // against the current media.
    if (!message || fileIndex < 0 || fileIndex >= message->media.size())
        return;
    const QString url = message->media.at(fileIndex).url.value_or(QString());
    if (!url.isEmpty() && m_fileOpener)
        m_fileOpener(url);
}

bool ProfileState::mayDeleteItem(const QString &key) const
{
    if (m_lookup.viewingOwnProfile())
        return true;
    const MessagePtr message = messageByKey(key);
    // In someone else's profile just the messages sent from this account may be deleted; the own
    // profile allows all.
    return message && message->out;
}

// A handle is preferred; with none, the link is built from the user id.
QString ProfileState::profileLink(const QString &handle, const QString &userId)
{
    const QString bare = util::bareHandle(handle);
    return bare.isEmpty() ? QStringLiteral("talvik://user/") + userId : util::talvikLink(bare);
}

void ProfileState::messageProfileUser()
{
    // A copy, not a reference: closing the modal below may change the stored profile id.
    const auto userId = m_nav.profileUserId();
    if (!userId || userId->isEmpty())
        return;
    model::UserResult user = m_nav.userCache().value(*userId);
    // For a user missing from the cache, value() gives an empty record, so the id is filled in by
    // hand for the draft chat.
    user.id = *userId;
    const QString chatId = profileChatId();
    m_nav.closeModal();
    if (!chatId.isEmpty())
        m_nav.openChat(chatId);
    else
        m_lookup.openDmWithUser(user);
}

void ProfileState::copyProfileLink(const QString &handle)
{
    const QString bare = util::bareHandle(handle);
    // Unlike profileLink, there is no fallback on the user id: without a handle nothing is copied.
    if (bare.isEmpty())
        return;
    copyText(util::talvikLink(bare), l10n::tr(QStringLiteral("Ссылка скопирована")));
}

void ProfileState::copyText(const QString &text, const QString &toast)
{
    if (m_clipboard)
        m_clipboard(text);
    m_ctx.showToast(toast);
}

void ProfileState::searchProfileMedia(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    emit mediaQueryChanged();
    refreshItems();
}

// Announces a change of chat before the rows are rebuilt. The selection is handed to the model
// again afterwards, because the rebuilt rows have to be told which of them are picked.
void ProfileState::refreshItems()
{
    const QString chatId = profileChatId();
    if (chatId != m_shownChatId) {
        m_shownChatId = chatId;
        emit profileChatChanged();
    }
    m_items.rebuild(profileMsgs(), m_lookup.profileTab(), m_query);
    m_items.selectionChanged(m_selection, {});
}

// Follows the navigation's overlay signal, which need not concern the profile. With another modal
// or none, the selection ends; the model is emptied just on the step from open to closed.
void ProfileState::onModalChanged()
{
    const bool open = m_nav.modal() == QLatin1String("profile");
    if (!open) {
        const bool was = m_profileOpen;
        m_profileOpen = false;
        exitProfileSelection();
        if (was)
            m_items.rebuild({}, m_lookup.profileTab(), m_query);
        return;
    }
    // Set before the refresh, so signals that arrive from now on count the browser as open.
    m_profileOpen = true;
    refreshItems();
    // The browser works on what is loaded: the chat's history comes in when it is not yet.
    if (!m_shownChatId.isEmpty() && !m_history.list(m_shownChatId))
        detach(m_history.ensureHistory(m_shownChatId));
}

void ProfileState::openMini(const QString &chatId)
{
    m_nav.closeCtx();
    QString name;
    if (const model::Chat *c = m_chatList.find(chatId))
        name = c->name;
    else
        name = m_nav.activeChat().name;
    if (m_windows)
        m_windows->openFullChat(chatId, name);
    emit miniChanged();
}

void ProfileState::closeMini()
{
    m_miniChatId.clear();
    if (m_windows) {
        // Both window kinds are closed, as either may be the one showing.
        m_windows->closeMiniWindow();
        m_windows->closeFullChat();
    }
    emit miniChanged();
}

void ProfileState::miniSetDraft(const QString &text)
{
    // Writing the same text back emits nothing, which keeps a field bound in both directions from
    // looping.
    if (text == m_miniDraft)
        return;
    m_miniDraft = text;
    emit miniChanged();
}

void ProfileState::setMiniPos(QPointF pos)
{
    // QPointF compares with a small tolerance, so tiny rounding differences do not count as a
    // move.
    if (pos == m_miniPos)
        return;
    m_miniPos = pos;
    emit miniChanged();
}

void ProfileState::miniSend()
{
    // Nothing opens the in-window mini chat, so this stays inert until something sets its chat.
    const QString text = m_miniDraft.trimmed();
    if (text.isEmpty() || m_miniChatId.isEmpty())
        return;
    auto message = std::make_shared<model::Message>();
    message->out = true;
    message->text = text;
    message->timeUnix = m_ctx.nowUnix();
    message->time = m_ctx.nowTime();
    message->date = m_ctx.nowDate();
    const MessageList *list = m_history.list(m_miniChatId);
    // The list is copied, extended and set as a whole; the messages in it are shared pointers, so
    // the copy does not duplicate them.
    MessageList next = list ? *list : MessageList();
    next.push_back(message);
    m_history.setList(m_miniChatId, std::move(next));
    m_ctx.bumpMsgs();
    if (ChatBackend *backend = m_ctx.backend()) {
        // Everything is passed as an argument and nothing captured: arguments live in the
        // coroutine's frame, whereas captures would die with this temporary lambda at the first
        // suspension.
        detach([](QPointer<ProfileState> self, ChatBackend *backend, QString chatId, QString text,
                   MessagePtr message) -> QCoro::Task<> {
            const auto sent = co_await backend->sendText(chatId, text, std::nullopt, QString(), QString());
            if (!self || !sent.ok())
                co_return;
            // The same object already sits in the history, so filling in the id updates the shown
            // message without a second insert.
            message->id = sent.value->id;
            // Values of 0 or below are taken as not given, and the local ones stay.
            if (sent.value->seq > 0)
                message->seq = sent.value->seq;
            if (sent.value->timeUnix > 0)
                message->timeUnix = sent.value->timeUnix;
            self->m_ctx.bumpMsgs();
        }(QPointer(this), backend, m_miniChatId, text, message));
    }
    m_miniDraft.clear();
    emit miniChanged();
}

void ProfileState::clearSession()
{
    // Raised so that deletions still waiting on the service stop when their answer comes.
    ++m_session;
    m_profileOpen = false;
    m_miniChatId.clear();
    m_miniDraft.clear();
    exitProfileSelection();
    m_items.rebuild({}, m_lookup.profileTab(), QString());
    emit miniChanged();
}

} // namespace state
