// AppState: switching accounts and signing out.
#include "state/AppState.h"

#include "storage/PrefsStore.h"

#include <QPointer>

namespace state {

namespace {
const QString kOwnOverridesKey = QStringLiteral("own.overrides");
}

void AppState::useAccount(const QString &userId)
{
    if (m_accountPrefs.userId() == userId && !userId.isEmpty())
        return;
    m_accountPrefs.use(userId);
    m_chatList->restore();
    m_history->restore();
    m_folders->restore();
    m_search->restore();
    m_tags->restore();
    notify();
}

QCoro::Task<> AppState::clearSession()
{
    QPointer self(this);
    clearToast();
    m_search->clearSession(); // its debounce first: no server search may start for the old account
    if (SnapshotStore *store = m_ports.snapshots) {
        try {
            co_await store->clear();
        } catch (...) {
            // The wipe goes on: a stale snapshot is read only by the same account again.
        }
        if (!self)
            co_return;
        store->use(QString());
    }
    // Everything below runs in one go; listeners hear about it once, at the end.
    m_chatList->clearSession();
    m_history->clearSession();
    m_composer->clearSession();
    m_nav->clearSession();
    m_live->clearSession();
    m_calls->clearSession();
    m_folders->clearSession();
    m_search->clearSession();
    m_lookup->clearSession();
    m_tags->clearSession();
    m_jumps->clearSession();
    m_overlays->clearSession();
    m_linkPreviews->clearSession();
    m_actions->clearSession();
    m_forward->clearSession();
    m_accountPrefs.remove(kOwnOverridesKey);
    if (m_ports.prefs)
        m_ports.prefs->remove(kOwnOverridesKey);
    // Nothing more is written for the old account; the next sign-in reads its own lists.
    m_accountPrefs.use(QString());
    bumpChats();
    bumpMsgs();
    bumpTags();
    notify();
}

} // namespace state
