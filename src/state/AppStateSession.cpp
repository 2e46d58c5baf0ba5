// AppState: switching accounts and signing out.
#include "state/AppState.h"

#include "state/Detach.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessageStore.h"
#include "storage/PrefsStore.h"
#include "util/ErrorText.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcAppState)

namespace state {

namespace {
const QString kOwnOverridesKey = QStringLiteral("own.overrides");
}

void AppState::useAccount(const QString &userId)
{
    if (accountPrefs().userId() == userId && !userId.isEmpty())
        return;
    accountPrefs().use(userId);
    m_chatList->restore();
    m_history->restore();
    m_folders->restore();
    m_search->restore();
    m_tags->restore();
    m_stickers->restore();
    // The account's server copy of the stickers, custom emoji and status is merged into what was restored.
    if (signedIn())
        detach(m_stickers->loadServerSettings(), QStringLiteral("StickerState"));
}

QCoro::Task<> AppState::clearSession()
{
    QPointer self(this);
    clearToast();
    m_search->clearSession(); // its debounce first: no server search may start for the old account
    // The snapshot timers and history loads stop before the wipe: one coming due while the store clears
    // would write the old account's snapshot again behind it.
    m_notes->clearSession(); // running transcriptions stop before anything of the account goes
    m_chatList->clearSession();
    m_history->clearSession();
    if (SnapshotStore *store = snapshots()) {
        try {
            co_await store->clear();
        } catch (...) {
            // The wipe goes on: a stale snapshot is read only by the same account again.
            qCWarning(lcAppState).noquote().nospace()
                << "[AppState] snapshot clear failed: " << util::currentErrorText().simplified();
        }
        if (!self)
            co_return;
        store->use(QString());
    }
    // Everything below runs in one go; the counters and `sessionCleared` tell listeners once, at the end.
    m_chats->clear();
    m_msgs->clear();
    m_composer->clearSession();
    m_nav->clearSession();
    m_admin->clearSession();
    m_profile->clearSession();
    m_guilds->clear();
    m_discussion->clear();
    m_live->clearSession();
    m_calls->clearSession();
    m_folders->clearSession();
    m_search->clearSession();
    m_lookup->clearSession();
    m_tags->clearSession();
    m_stickers->clearSession();
    m_jumps->clearSession();
    m_overlays->clearSession();
    m_linkPreviews->clearSession();
    m_actions->clearSession();
    m_forward->clearSession();
    m_media->clearSession();
    m_viewer->clearSession();
    m_playback->clearSession();
    m_replies->clearSession();
    m_posting->clearSession();
    m_blocks->clearSession();
    m_settings->clearSession();
    m_ownProfile->clearSession();
    accountPrefs().remove(kOwnOverridesKey);
    if (prefs())
        prefs()->remove(kOwnOverridesKey);
    // Nothing more is written for the old account; the next sign-in reads its own lists.
    accountPrefs().use(QString());
    bumpChats();
    bumpMsgs();
    bumpTags();
    emit sessionCleared();
}

QCoro::Task<> AppState::syncNow()
{
    QPointer self(this);
    const QCoro::Task<> chats = m_chatList->syncNow(); // runs while the guild loads
    if (const std::optional<QString> guild = m_guilds->activeGuildId()) {
        co_await m_guilds->refreshGuild(*guild);
        if (!self)
            co_return;
    }
    co_await chats;
}

} // namespace state
