#pragma once

#include "services/result/Result.h"
#include "state/AccountPrefs.h"
#include "state/Detach.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/MediaTopics.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"
#include "state/messages/DiscussionState.h"
#include "state/messages/ForwardState.h"
#include "state/messages/JumpState.h"
#include "state/messages/LinkPreviewState.h"
#include "state/messages/MessageActions.h"
#include "state/messages/NotesState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/BlockState.h"
#include "state/stores/HistoryState.h"
// Chat administration, creation and joining.
#include "state/admin/AdminState.h"
#include "state/composer/PostingRights.h"
#include "state/profiles/ProfileLookup.h"
#include "state/settings/PreferencesState.h"
#include "state/stores/OverlayState.h"
// Profile items, profile links and the chat windows.
#include "state/StateContext.h"
#include "state/StatePorts.h"
#include "state/chatlist/SearchState.h"
#include "state/messages/ReplyActions.h"
#include "state/messages/SavedTagsState.h"
#include "state/profiles/ProfileState.h"
#include "state/stickers/StickerSends.h"
#include "state/stickers/StickerState.h"
// Media viewer, picture-in-picture and playback entry points.
#include "state/media/PlaybackState.h"
#include "state/media/ViewerState.h"
// Settings and the look.
#include "state/settings/SettingsState.h"
// Guilds: the list, navigation, administration.
#include "state/guilds/GuildState.h"
// The own profile, its editor and the two-factor set-up flag.
#include "state/profiles/OwnProfileState.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "util/Clock.h"

namespace storage {
class PrefsStore;
}

namespace state {

class ChatStore;
class MessageStore;

// The state of a window as views see it: the composition of the topics over the context and the two stores,
// and the counters and records views bind to. Each topic announces its own changes.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the bootstrap")
    Q_PROPERTY(quint64 chatsRev READ chatsRev NOTIFY chatsRevChanged)
    Q_PROPERTY(quint64 msgsRev READ msgsRev NOTIFY msgsRevChanged)
    Q_PROPERTY(quint64 tagsRev READ tagsRev NOTIFY tagsRevChanged)
    Q_PROPERTY(quint64 localeRev READ localeRev NOTIFY localeRevChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool appForeground READ appForeground WRITE setAppForeground NOTIFY appForegroundChanged)
    Q_PROPERTY(bool chatVisible READ chatVisible WRITE setChatVisible NOTIFY chatVisibleChanged)
    Q_PROPERTY(bool subWindow READ subWindow CONSTANT)
    Q_PROPERTY(state::ChatListState *chatList READ chatList CONSTANT)
    Q_PROPERTY(state::HistoryState *history READ history CONSTANT)
    Q_PROPERTY(state::ComposerState *composer READ composer CONSTANT)
    Q_PROPERTY(state::NavigationState *nav READ nav CONSTANT)
    Q_PROPERTY(state::CallSignals *calls READ calls CONSTANT)
    Q_PROPERTY(state::ChatLabels *labels READ labels CONSTANT)
    Q_PROPERTY(state::PreferencesState *preferences READ preferences CONSTANT)
    Q_PROPERTY(state::ChatListOrder *order READ order CONSTANT)
    Q_PROPERTY(state::FolderState *folders READ folders CONSTANT)
    Q_PROPERTY(state::SearchState *search READ search CONSTANT)
    Q_PROPERTY(state::ProfileLookup *lookup READ lookup CONSTANT)
    Q_PROPERTY(state::SavedTagsState *tags READ tags CONSTANT)
    Q_PROPERTY(state::StickerState *stickers READ stickers CONSTANT)
    Q_PROPERTY(state::StickerSends *stickerSends READ stickerSends CONSTANT)
    Q_PROPERTY(state::JumpState *jumps READ jumps CONSTANT)
    Q_PROPERTY(state::OverlayState *overlays READ overlays CONSTANT)
    Q_PROPERTY(state::MessageActions *actions READ actions CONSTANT)
    Q_PROPERTY(state::ForwardState *forward READ forward CONSTANT)
    Q_PROPERTY(state::DiscussionState *discussion READ discussion CONSTANT)
    // Media: preview and uploads, polls, GIFs, translation.
    Q_PROPERTY(state::MediaTopics *media READ media CONSTANT)
    Q_PROPERTY(state::ViewerState *viewer READ viewer CONSTANT)
    Q_PROPERTY(state::PlaybackState *playback READ playback CONSTANT)
    // Message actions: replies, edits, copies, pins and reports; posting rights and mentions; blocking.
    Q_PROPERTY(state::ReplyActions *replies READ replies CONSTANT)
    Q_PROPERTY(state::PostingRights *posting READ posting CONSTANT)
    Q_PROPERTY(state::BlockState *blocks READ blocks CONSTANT)
    // Recorded notes: sending, clip playback order, transcripts.
    Q_PROPERTY(state::NotesState *notes READ notes CONSTANT)
    // Settings and the look: switches, privacy, theme, accent, the settings screen's navigation.
    Q_PROPERTY(state::SettingsState *settings READ settings CONSTANT)
    // Chat administration, creation and joining; the chat-info page routing.
    Q_PROPERTY(state::AdminState *admin READ admin CONSTANT)
    // The profile dialog's items and selection, profile links, the chat windows.
    Q_PROPERTY(state::ProfileState *profile READ profile CONSTANT)
    // Guilds: the list, snapshots, navigation and administration.
    Q_PROPERTY(state::GuildState *guilds READ guilds CONSTANT)
    // The own profile as shown and edited.
    Q_PROPERTY(state::OwnProfileState *ownProfile READ ownProfile CONSTANT)
public:
    using Ports = StateContext::Ports;

    explicit AppState(Ports ports, QObject *parent = nullptr);
    ~AppState() override;

    // What the topics share.
    ChatStore *chatStore() const { return m_chats; }
    MessageStore *messageStore() const { return m_msgs; }

    // Topics.
    ChatListState *chatList() const { return m_chatList; }
    HistoryState *history() const { return m_history; }
    ComposerState *composer() const { return m_composer; }
    NavigationState *nav() const { return m_nav; }
    LiveEventHandlers *live() const { return m_live; }
    CallSignals *calls() const { return m_calls; }
    ChatLabels *labels() const { return m_labels; }
    PreferencesState *preferences() const { return m_preferences; }
    ChatListOrder *order() const { return m_order; }
    FolderState *folders() const { return m_folders; }
    SearchState *search() const { return m_search; }
    ProfileLookup *lookup() const { return m_lookup; }
    SavedTagsState *tags() const { return m_tags; }
    StickerState *stickers() const { return m_stickers; }
    StickerSends *stickerSends() const { return m_stickerSends; }
    JumpState *jumps() const { return m_jumps; }
    OverlayState *overlays() const { return m_overlays; }
    LinkPreviewState *linkPreviews() const { return m_linkPreviews; }
    MessageActions *actions() const { return m_actions; }
    ForwardState *forward() const { return m_forward; }
    DiscussionState *discussion() const { return m_discussion; }
    MediaTopics *media() const { return m_media; }
    ViewerState *viewer() const { return m_viewer; }
    PlaybackState *playback() const { return m_playback; }
    ReplyActions *replies() const { return m_replies; }
    PostingRights *posting() const { return m_posting; }
    BlockState *blocks() const { return m_blocks; }
    // The selection bar's forward: the selected messages of the open chat start a forward.
    Q_INVOKABLE void forwardSelected() { m_forward->forwardSelected(m_actions->selectedMessages()); }
    NotesState *notes() const { return m_notes; }
    SettingsState *settings() const { return m_settings; }
    AdminState *admin() const { return m_admin; }
    ProfileState *profile() const { return m_profile; }
    GuildState *guilds() const { return m_guilds; }
    OwnProfileState *ownProfile() const { return m_ownProfile; }

    // The preferences of the signed-in account, and the switch to an account: its local lists are read
    // (device-wide values of earlier versions move to the first account once).
    AccountPrefs &accountPrefs() { return m_ctx->accountPrefs(); }
    const AccountPrefs &accountPrefs() const { return m_ctx->accountPrefs(); }
    void useAccount(const QString &userId);
    // Sign-out: wipes every topic, the account's snapshots and own-profile overrides; notifies once.
    QCoro::Task<> clearSession();
    // A pull to refresh: the chat list and the open guild side by side; done when both are.
    QCoro::Task<> syncNow();

    // What every topic shares: ports, clock, account, toast and window flags.
    StateContext *context() const { return m_ctx; }

    // Ports.
    ChatBackend *backend() const { return m_ctx->backend(); }
    void setBackend(ChatBackend *backend) { m_ctx->setBackend(backend); }
    SnapshotStore *snapshots() const { return m_ctx->snapshots(); }
    Notifier *notifier() const { return m_ctx->notifier(); }
    SoundPlayer *sounds() const { return m_ctx->sounds(); }
    WindowControllers *windows() const { return m_ctx->windows(); }
    storage::PrefsStore *prefs() const { return m_ctx->prefs(); }
    AccountInfo *account() const { return m_ctx->account(); }
    util::Clock &clock() const { return m_ctx->clock(); }

    // The signed-in account.
    bool signedIn() const { return m_ctx->signedIn(); }
    QString myUserId() const { return m_ctx->myUserId(); }
    QString myName() const { return m_ctx->myName(); }
    qint64 writeUntilMs() const { return m_ctx->writeUntilMs(); }

    // Counters and notification.
    quint64 chatsRev() const { return m_ctx->chatsRev(); }
    quint64 msgsRev() const { return m_ctx->msgsRev(); }
    quint64 tagsRev() const { return m_ctx->tagsRev(); }
    quint64 localeRev() const { return m_ctx->localeRev(); }
    quint64 bumpChats() { return m_ctx->bumpChats(); }
    void bumpMsgs() { m_ctx->bumpMsgs(); }
    void bumpTags() { m_ctx->bumpTags(); }
    void bumpLocale() { m_ctx->bumpLocale(); }

    // Lifecycle.
    bool appForeground() const { return m_ctx->appForeground(); }
    void setAppForeground(bool on) { m_ctx->setAppForeground(on); }
    bool chatVisible() const { return m_ctx->chatVisible(); }
    void setChatVisible(bool on) { m_ctx->setChatVisible(on); }
    bool subWindow() const { return m_ctx->subWindow(); }
    bool disposed() const { return m_ctx->disposed(); }
    Q_INVOKABLE void dispose();

    // Toast line: 2.4 s after the last call.
    QString toast() const { return m_ctx->toast(); }
    Q_INVOKABLE void showToast(const QString &text) { m_ctx->showToast(text); }
    void clearToast() { m_ctx->clearToast(); }

    // Background server write: awaited here, a failure printed as "[AppState] <label> failed: <error>".
    void bg(const QString &label, QCoro::Task<services::VoidResult> operation)
    {
        m_ctx->bg(label, std::move(operation));
    }
    // A server write whose failure the user sees: false and the toast "Не удалось сохранить".
    QCoro::Task<bool> mutate(QString label, QCoro::Task<services::VoidResult> operation)
    {
        return m_ctx->mutate(std::move(label), std::move(operation));
    }

    qint64 nowMs() const { return m_ctx->nowMs(); }
    qint64 nowUnix() const { return m_ctx->nowUnix(); }
    QString nowDate() const { return m_ctx->nowDate(); }
    QString nowTime() const { return m_ctx->nowTime(); }

    // What the shell's layout and the chat panel's frame depend on, compared by value so a view rebuilds only
    // on a real change; later topics add their values in registration order.
    ShellChrome shellChrome() const;
    void addChromeValue(std::function<QVariant()> value);
    ChatPanelChrome chatPanelChrome() const;
    void addPanelChromeValue(std::function<QVariant()> value);

    // The media cache's hook for a download still refused after re-signing.
    void onMediaForbidden();

    static constexpr int kToastMs = StateContext::kToastMs;
    static constexpr qint64 kMediaRecoveryMs = 30000;

signals:
    // Sign-out wiped every topic.
    void sessionCleared();
    void chatsRevChanged();
    void msgsRevChanged();
    void tagsRevChanged();
    void localeRevChanged();
    void toastChanged();
    void appForegroundChanged();
    void chatVisibleChanged();

private:
    void linkMessageRows();

    StateContext *m_ctx;
    ChatStore *m_chats;
    MessageStore *m_msgs;
    ChatListState *m_chatList;
    HistoryState *m_history;
    ComposerState *m_composer;
    NavigationState *m_nav;
    LiveEventHandlers *m_live;
    CallSignals *m_calls;
    ChatLabels *m_labels;
    std::optional<qint64> m_lastMediaRecoveryMs;
    PreferencesState *m_preferences;
    ChatListOrder *m_order;
    FolderState *m_folders;
    SearchState *m_search;
    ProfileLookup *m_lookup;
    SavedTagsState *m_tags;
    StickerState *m_stickers;
    StickerSends *m_stickerSends;
    JumpState *m_jumps;
    OverlayState *m_overlays;
    LinkPreviewState *m_linkPreviews;
    MessageActions *m_actions;
    ForwardState *m_forward;
    DiscussionState *m_discussion;
    MediaTopics *m_media;
    ViewerState *m_viewer;
    PlaybackState *m_playback;
    ReplyActions *m_replies;
    PostingRights *m_posting;
    BlockState *m_blocks;
    NotesState *m_notes;
    SettingsState *m_settings;
    AdminState *m_admin;
    ProfileState *m_profile;
    GuildState *m_guilds;
    OwnProfileState *m_ownProfile;
    std::vector<std::function<QVariant()>> m_chromeValues;
    std::vector<std::function<QVariant()>> m_panelValues;
};

} // namespace state
