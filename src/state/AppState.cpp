/*
 * Builds the state of one window: a shared context, two stores and the topic objects on top of
 * them, joined by signals and callbacks. The constructor creates everything in dependency order,
 * closes the cycles with setters, and only then reads the saved values; the destructor takes it
 * down in reverse. Between those, views read by-value snapshots of the layout, while message rows
 * follow changes in other topics through the links made in linkMessageRows.
 */
#include "state/AppState.h"

#include "services/playback/PlaybackService.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/chatlist/SearchState.h"
#include "state/composer/ComposerState.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"
#include "state/messages/JumpState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "state/settings/ChatBackground.h"
#include "state/settings/SettingsOverlays.h"
#include "state/stickers/StickerBot.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageKey.h"
#include "state/stores/MessageStore.h"
#include "state/stores/OverlayState.h"

#include <QPointer>

namespace state {

AppState::AppState(Ports ports, QObject *parent)
    : QObject(parent)
    , m_ctx(new StateContext(ports, this))
{
    // The properties of this class read straight through to the context, so its signals are passed
    // on here; without that, bindings on them would never update.
    connect(m_ctx, &StateContext::chatsRevChanged, this, &AppState::chatsRevChanged);
    connect(m_ctx, &StateContext::msgsRevChanged, this, &AppState::msgsRevChanged);
    connect(m_ctx, &StateContext::tagsRevChanged, this, &AppState::tagsRevChanged);
    connect(m_ctx, &StateContext::localeRevChanged, this, &AppState::localeRevChanged);
    connect(m_ctx, &StateContext::toastChanged, this, &AppState::toastChanged);
    connect(m_ctx, &StateContext::appForegroundChanged, this, &AppState::appForegroundChanged);
    connect(m_ctx, &StateContext::chatVisibleChanged, this, &AppState::chatVisibleChanged);
    // Below the topics: the two stores; then each topic after what it uses.
    m_chats = new ChatStore(*m_ctx, this);
    // From here on constructors receive references made from the member pointers, which hold
    // nothing usable until assigned. A line may move up only as long as everything it dereferences
    // is already built.
    m_msgs = new MessageStore(*m_ctx, *m_chats, this);
    m_overlays = new OverlayState(this);
    m_preferences = new PreferencesState(*m_ctx, this);
    m_linkPreviews = new LinkPreviewState(*m_ctx, this);
    m_history = new HistoryState(*m_ctx, *m_chats, *m_msgs, this);
    m_chatList = new ChatListState(*m_ctx, *m_chats, *m_history, *m_overlays, this);
    m_calls = new CallSignals(*m_ctx, *m_chats, this);
    m_actions = new MessageActions(*m_ctx, *m_chats, *m_msgs, *m_history, *m_chatList, *m_overlays, this);
    m_composer = new ComposerState(*m_ctx, *m_chats, *m_msgs, *m_chatList, this);
    m_search = new SearchState(*m_ctx, *m_chats, *m_history, *m_chatList, this);
    m_folders = new FolderState(*m_ctx, *m_history, *m_chatList, this);
    m_jumps = new JumpState(*m_ctx, *m_chats, *m_history, *m_overlays, this);
    m_tags = new SavedTagsState(*m_ctx, *m_chats, *m_history, *m_overlays, this);
    m_stickers = new StickerState(*m_ctx, m_overlays, this);
    m_stickerSends = new StickerSends(*m_ctx, *m_chats, *m_msgs, *m_chatList, *m_composer, *m_stickers, this);
    // The composer is built before the stickers and is given no reference to them, so it only
    // announces the send and the two are brought together here.
    connect(m_composer, &ComposerState::sentToBot, this, [this](const QString &chatId, const QString &text) {
        StickerBot::onUserMessage(*m_ctx, *m_stickers, *m_composer, chatId, text, {});
    });
    m_nav = new NavigationState(*m_ctx, *m_chats, *m_history, *m_chatList, *m_composer, *m_search, *m_overlays, this);
    // A group call whose chat's admin state is unknown loads it the way opening the chat does.
    connect(m_calls, &CallSignals::adminStateWanted, m_nav, &NavigationState::requestAdminState);
    m_lookup = new ProfileLookup(*m_ctx, *m_chats, *m_history, *m_chatList, *m_search, *m_jumps, *m_nav, this);
    // Comment threads of channel posts; guilds, whose channels open as chats outside the list.
    m_discussion = new DiscussionState(*m_ctx, *m_chats, *m_msgs, *m_nav, *m_composer, *m_tags, this);
    m_guilds = new GuildState(*m_ctx, *m_chats, *m_nav, *m_lookup, *m_overlays, this);
    // The store is older than the guilds, so it gets its way to guild channels as a function once
    // they exist.
    m_chats->setChannelSource([guilds = m_guilds](const QString &id) { return guilds->channelById(id); });
    m_chats->setGuildMembersSource([guilds = m_guilds](const QString &channelId) -> std::optional<qint64> {
        const model::Guild *guild = guilds->guildOfChannel(channelId);
        // An empty result means that no guild holds the channel, which keeps it apart from a guild
        // with a member count of 0.
        return guild ? std::optional<qint64>(guild->memberCount) : std::nullopt;
    });
    m_forward = new ForwardState(*m_ctx, *m_chats, *m_history, *m_chatList, *m_composer, *m_nav, *m_overlays, this);
    m_viewer = new ViewerState(*m_ctx, *m_chats, *m_msgs, *m_history, *m_jumps, *m_overlays, this);
    m_playback = new PlaybackState(
        *m_ctx, *m_chats, *m_history, *m_chatList, *m_jumps,
        [this](const QString &chatId, const QString &target) { m_lookup->openChatAtMessage(chatId, target); },
        *m_viewer, this);
    m_live = new LiveEventHandlers(*m_ctx, *m_chats, *m_history, *m_chatList, *m_composer, *m_calls, *m_nav, this);
    m_media = new MediaTopics(*m_ctx, *m_chats, *m_msgs, *m_chatList, *m_composer, this);
    m_media->wireShell(*m_overlays);
    // The attachment menu and the sticker panel never show together.
    QPointer<StickerState> panel(m_stickers);
    AttachMenuState *attach = m_media->attach();
    // Each of these two handlers acts only when its own side is open. Closing the other side may
    // fire the opposite handler, but that one then finds its side closed and stops, so the pair
    // cannot loop.
    connect(attach, &AttachMenuState::openChanged, m_stickers, [attach, panel] {
        if (attach->open() && panel)
            panel->setStickerPanelOpen(false);
    });
    connect(m_stickers, &StickerState::overlaysChanged, attach, [attach, panel] {
        if (panel && panel->stickerPanelOpen())
            attach->close();
    });
    m_notes = new NotesState(*m_ctx, *m_chats, *m_msgs, *m_chatList, *m_composer, this);
    m_settings = new SettingsState(*m_ctx, *m_stickers, *m_preferences, this);
    // Settings close step by step under Escape; the folder-settings roads open the folders page; the custom
    // chat background (found by the session's wiring and the settings views among the state's children).
    new SettingsOverlays(*m_settings, *m_overlays, this);
    // No member keeps this object or the one above; being children of this state, they live until
    // its destructor deletes them.
    new ChatBackground(*m_ctx, *m_settings, this);
    connect(m_folders, &FolderState::folderSettingsRequested, m_settings,
        [settings = m_settings] { settings->setSettingsSub(QStringLiteral("folders")); });
    m_labels = new ChatLabels(*m_ctx, *m_chats, *m_history, *m_live, *m_calls, *m_composer, this);
    m_chats->model()->setRowContext(m_labels);
    // Message actions: replies, edits, copies, pins and reports; posting rights and mentions; blocking.
    m_replies = new ReplyActions(*m_ctx, *m_chats, *m_history, *m_composer, *m_actions, *m_overlays, this);
    m_posting = new PostingRights(*m_ctx, *m_chats, *m_history, this);
    m_blocks = new BlockState(*m_ctx, *m_chats, *m_chatList, this);
    // Chat administration, creation and joining.
    m_admin = new AdminState(*m_ctx, *m_chats, *m_history, *m_chatList, *m_nav, *m_posting, *m_actions, this);
    // Profile items, profile links and the chat windows.
    m_profile = new ProfileState(*m_ctx, *m_chats, *m_history, *m_chatList, *m_nav, *m_lookup, *m_forward, *m_jumps,
        *m_playback, *m_viewer, this);
    // The own profile, rebuilt on every change of the account.
    m_ownProfile = new OwnProfileState(*m_ctx, *m_settings, this);
    // Profile music belongs to no chat, so a message and a file are made up for the player under
    // fixed ids. An empty title becomes "audio" as the file name only; the message text and the
    // title passed on stay empty.
    m_ownProfile->setMusicPlayer([playback = m_playback](const QString &title, const QString &url) {
        model::Message message;
        message.id = QStringLiteral("profile-music");
        message.text = title;
        model::MediaFile file;
        file.name = title.isEmpty() ? QStringLiteral("audio") : title;
        file.url = url;
        file.kind = QStringLiteral("audio");
        detach(playback->service()->playMusic(QStringLiteral("profile"), message, file, url, title),
            QStringLiteral("OwnProfile"));
    });
    connect(m_replies, &ReplyActions::pinChanged, m_tags, &SavedTagsState::pinnedChanged);
    connect(m_actions, &MessageActions::daysDeleted, m_jumps, &JumpState::closeDateCalendar);
    // The sender reports the chat whose pins changed, and only a change in the open chat is passed
    // on. The pinChanged link above has no such filter.
    const auto pinOf = [tags = m_tags, chats = m_chats](const QString &id) {
        if (id == chats->active())
            emit tags->pinnedChanged();
    };
    connect(m_live, &LiveEventHandlers::pinnedChanged, m_tags, pinOf);
    connect(m_actions, &MessageActions::pinDropped, m_tags, pinOf);
    connect(m_chats, &ChatStore::activeChanged, m_posting, &PostingRights::clearMentions);
    // Installed this late because posting rights are created after the composer.
    m_composer->setPostGuard([posting = m_posting] { return posting->rejectIfCannotPost(); });
    // The rows of the chat whose call starts or ends show it.
    connect(m_calls, &CallSignals::callChanged, this, [this, shown = QString()]() mutable {
        const QString now = m_labels->callRunning(m_calls->call() ? m_calls->call()->chatId : QString())
            ? m_calls->call()->chatId
            : QString();
        if (now == shown)
            return;
        // The exchange returns the old id while storing the new one. From A to B both rows
        // refresh; from A to no call only A does, as the empty id is skipped.
        for (const QString &id : {std::exchange(shown, now), now})
            if (!id.isEmpty())
                m_chats->model()->contextChanged(id, {ChatListModel::CallRole});
    });
    // The preview and draft lines of the rows: a local draft change, a new open chat or new loaded messages
    // reach only the rows whose line changed.
    connect(m_composer, &ComposerState::draftLineChanged, m_chats->model(), &ChatListModel::draftChanged);
    // The same swap as for calls: leaving A for B refreshes the line of both rows, and opening the
    // first chat refreshes just that one.
    connect(m_chats, &ChatStore::activeChanged, this, [this, shown = QString()]() mutable {
        const QString now = m_chats->active();
        for (const QString &id : {std::exchange(shown, now), now})
            if (!id.isEmpty())
                m_chats->model()->draftChanged(id);
    });
    connect(m_ctx, &StateContext::msgsRevChanged, m_chats->model(), &ChatListModel::messagesChanged);
    connect(m_ctx, &StateContext::localeRevChanged, m_chats->model(), &ChatListModel::languageChanged);
    m_order = new ChatListOrder(*m_ctx, *m_chats, *m_chatList, *m_history, *m_folders, *m_search, this);
    // The order is built from folders and search, and both of them need the order as well; the
    // setters close that circle after all three exist.
    m_folders->setVisibleChats(m_order);
    m_search->setVisibleChats(m_order);
    linkMessageRows();
    // A new account's local lists are read before its chats load.
    connect(m_chatList, &ChatListState::accountChosen, this, &AppState::useAccount);
    // Reading saved values comes last, when the objects and connections above are in place, so a
    // signal raised while restoring finds its listeners.
    m_chatList->restore();
    m_history->restore();
    m_preferences->loadActivitySettings();
    m_preferences->loadSidebarWidth();
    m_preferences->loadLocale();
}

ShellChrome AppState::shellChrome() const
{
    ShellChrome c;
    c.sidebarWidth = m_overlays->sidebarWidth();
    c.mobileChatRequests = m_nav->mobileChatRequests();
    c.mobileServersTabSeq = m_lookup->mobileServersTabSeq();
    // This looks at the open id alone, while hasActiveChat is the navigation's own answer, so
    // neither should be derived from the other.
    c.noActiveChat = m_nav->active().isEmpty();
    c.hasActiveChat = m_nav->hasActiveChat();
    // Without an active chat the group flag and the kind keep the defaults of the struct.
    if (c.hasActiveChat) {
        const model::Chat active = m_nav->activeChat();
        c.activeGroup = active.group;
        c.activeKind = active.kind;
    }
    c.overlayBlocksGestures = m_overlays->overlayBlocksGestures();
    c.localeRev = localeRev();
    c.hasCustomFolders = m_folders->hasCustomFolders();
    c.modal = m_nav->modal();
    c.openOverlays = m_overlays->openOverlays();
    // The suppliers run on each call, and their values are told apart only by position, so the
    // registration order must stay stable for two snapshots to be comparable.
    for (const auto &value : m_chromeValues)
        c.extra << value();
    return c;
}

void AppState::addChromeValue(std::function<QVariant()> value)
{
    // There is no way to take a supplier out again, so whatever it captures must stay valid as
    // long as snapshots are requested. Registering sends no signal.
    m_chromeValues.push_back(std::move(value));
}

ChatPanelChrome AppState::chatPanelChrome() const
{
    ChatPanelChrome c;
    c.hasActiveChat = m_nav->hasActiveChat();
    c.localeRev = localeRev();
    c.stickerManagerOpen = m_overlays->isOpen(Overlay::StickerManager);
    c.stickerCreateOpen = m_overlays->isOpen(Overlay::StickerCreate);
    c.inChatSearchOpen = m_jumps->inChatSearchOpen();
    c.hasPinned = m_tags->hasPinned();
    c.isSavedActive = m_tags->isSavedActive();
    c.selecting = m_overlays->selecting();
    c.calendarOpen = m_jumps->calendarOpen();
    // These come from a list separate from the shell's, so a value added for one snapshot does not
    // cause changes in the other.
    for (const auto &value : m_panelValues)
        c.extra << value();
    return c;
}

void AppState::addPanelChromeValue(std::function<QVariant()> value)
{
    m_panelValues.push_back(std::move(value));
}

// Connects the message rows to chats, tags, selection and snapping: first the functions rows use
// to look values up, then the signals that tell them when such a value has changed. Called once
// from the constructor, after the topics used here exist; a second call would double the
// connections.
void AppState::linkMessageRows()
{
    // What message rows show from outside their record reaches them as roles of the rows it touches.
    MessageListModel *rows = m_msgs->model();
    ChatListModel *chats = m_chats->model();
    rows->setSources({
        [chats](const QString &chatId) {
            const model::Chat *c = chats->find(chatId);
            // A chat missing from the list counts as read up to 0.
            return c ? c->peerReadSeq : qint64(0);
        },
        [tags = m_tags](
            const QString &messageId) { return tags->isSavedActive() ? tags->tagsFor(messageId) : QStringList(); },
    });
    connect(chats, &QAbstractItemModel::dataChanged, rows,
        [rows, chats](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            // In Qt an empty role list means that anything may have changed, so it must pass this
            // filter too.
            if (!roles.isEmpty() && !roles.contains(ChatListModel::PeerReadSeqRole))
                return;
            const int row = chats->rowOf(rows->chatId());
            // A change of rows 2 to 5 updates the messages if their chat sits in row 3 and is
            // ignored if it sits in row 7. A negative row could not pass either, as the range
            // starts at 0 or above.
            if (row >= from.row() && row <= to.row())
                rows->setPeerReadSeq(chats->chatAt(row).peerReadSeq);
        });
    connect(m_tags, &SavedTagsState::tagsChanged, rows, &MessageListModel::refreshTags);
    connect(m_overlays, &OverlayState::selectionChanged, rows, [rows, overlays = m_overlays, msgs = m_msgs] {
        rows->setSelection(
            overlays->selecting(), overlays->selectedKeys(), overlays->toggledKey(), [rows, msgs](const QString &key) {
                // Keys of local records are resolved first; other keys are looked up as message
                // ids in the chat the rows currently show. The result is a bare pointer without
                // ownership.
                const model::Message *local = localKeyRecord(key);
                return local ? local : msgs->findById(rows->chatId(), key).get();
            });
    });
    connect(m_actions, &MessageActions::snappingChanged, rows,
        [rows, actions = m_actions] { rows->setSnapping(actions->snappingKeys()); });
}

void AppState::onMediaForbidden()
{
    // A media address still refused after its one re-signing: a fresh chat list brings signed addresses,
    // at most once per 30 s.
    const qint64 now = nowMs();
    // The first refusal passes because no time is stored yet. After a refresh at 100000 ms, one at
    // 120000 is dropped and one at 130000 passes, since the difference is no longer below the
    // limit.
    if (m_lastMediaRecoveryMs && now - *m_lastMediaRecoveryMs < kMediaRecoveryMs)
        return;
    // Stored before the refresh starts, so a burst of refusals arriving while it runs starts no
    // second one. A refresh that fails uses up the interval as well.
    m_lastMediaRecoveryMs = now;
    detach(m_chatList->refreshChats());
}

AppState::~AppState()
{
    // Runs even if dispose() was called earlier, so the context has to accept being disposed
    // twice.
    m_ctx->dispose();
    // Topics go before what they stand on, the context last (children would go in creation order).
    const QObjectList topics = children();
    for (auto it = topics.crbegin(); it != topics.crend(); ++it) {
        // The context is a child too, and the oldest one; it is skipped here because the topics
        // hold references to it that their destructors may use.
        if (*it != m_ctx)
            delete *it;
    }
    delete m_ctx;
}

void AppState::dispose()
{
    // Makes repeated calls harmless. Unlike the destructor, this keeps the objects alive and only
    // stops their work, so views can still read from them.
    if (m_ctx->disposed())
        return;
    // The context goes first, so the topics stopped below already see it as disposed.
    m_ctx->dispose();
    m_chatList->stopAutoSync();
    m_calls->dispose();
    m_composer->dispose();
    m_playback->clearSession();
}

} // namespace state
