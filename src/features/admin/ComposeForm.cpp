/*
 * Turns one text field into either a user search or an invite lookup. setQuery decides by whether
 * the trimmed text holds a slug: a slug goes straight to fetchInvite, other text restarts the
 * debounce timer, whose timeout starts the search. A non-empty m_slug marks invite mode for shows
 * and lets fetchInvite recognise a late answer. Search results aren't stored here but read from
 * the app's search state, whose searchChanged is passed on as changed.
 */
#include "features/admin/ComposeForm.h"

#include "features/admin/InviteCardText.h"
#include "features/admin/InviteJoin.h"
#include "state/Detach.h"
#include "state/admin/AdminState.h"
#include "state/chatlist/SearchState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "util/InviteLinks.h"

namespace admin {

ComposeForm::ComposeForm(QObject *parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The query is read when the timer fires, so a burst of typing leads to one search for the
    // last text.
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (m_app)
            state::detach(m_app->search()->searchUsers(m_query));
    });
}

void ComposeForm::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    disconnect(m_searchLink);
    m_app = app;
    if (m_app)
        m_searchLink = connect(m_app->search(), &state::SearchState::searchChanged, this, &ComposeForm::changed);
    emit appChanged();
    emit changed();
}

void ComposeForm::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    // Also cancels a search still waiting from earlier typing, so it doesn't run once the text has
    // become a link.
    m_debounce.stop();
    const auto slug = util::talvikSlugIn(query.trimmed());
    if (!slug) {
        m_slug.clear();
        m_preview.clear();
        m_failed = false;
        // An edit that leaves the slug the same, such as a trailing space, keeps the card and
        // sends no second request.
        m_debounce.start();
    } else if (*slug != m_slug) {
        m_slug = *slug;
        m_preview.clear();
        m_failed = false;
        state::detach(fetchInvite(m_slug));
    }
    emit changed();
}

QCoro::Task<> ComposeForm::fetchInvite(QString slug)
{
    if (!m_app)
        co_return;
    QPointer self(this);
    const auto got = co_await m_app->admin()->previewInvite(slug);
    // An answer for an older link is dropped.
    if (!self || self->m_slug != slug)
        co_return;
    if (got)
        m_preview = previewCard(*got);
    m_failed = !got;
    emit changed();
}

QString ComposeForm::shows() const
{
    // The order matters: an invite hides any search state, and a running search is reported before
    // the length test. With no search running, a one-letter query gives "hint" even if older
    // results are still there.
    if (!m_slug.isEmpty())
        return QStringLiteral("invite");
    if (m_app && m_app->search()->usersLoading())
        return QStringLiteral("searching");
    if (m_query.trimmed().size() < 2)
        return QStringLiteral("hint");
    if (m_app && !m_app->search()->userResults().empty())
        return QStringLiteral("results");
    return QStringLiteral("none");
}

QVariantList ComposeForm::users() const
{
    QVariantList rows;
    if (!m_app)
        return rows;
    for (const model::UserResult &u : m_app->search()->userResults()) {
        rows.append(QVariantMap{{QStringLiteral("userId"), u.id}, {QStringLiteral("name"), u.name},
            {QStringLiteral("initials"), u.initials},
            {QStringLiteral("gradient"),
                u.avatar.isEmpty() ? QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)") : u.avatar},
            {QStringLiteral("photo"), u.avatarUrl}});
    }
    return rows;
}

void ComposeForm::join()
{
    if (!m_app || m_preview.isEmpty() || m_joining)
        return;
    // The callback raises m_joining before the request starts, which is what makes the guard above
    // stop a second press.
    joinFromCard(this, m_app, m_preview, m_slug, [this](bool busy) {
        m_joining = busy;
        emit changed();
    });
}

void ComposeForm::openUser(const QString &userId)
{
    if (!m_app)
        return;
    for (const model::UserResult &u : m_app->search()->userResults()) {
        if (u.id == userId) {
            // The copy stays valid even if the calls below replace the result list that u refers
            // to.
            const model::UserResult user = u;
            m_app->lookup()->openDmWithUser(user);
            m_app->nav()->closeModal();
            return;
        }
    }
}

} // namespace admin
