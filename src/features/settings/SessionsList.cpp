/*
 * Keeps the last session list the service answered and turns it into rows for the page. An unset
 * list means that no answer has come yet, which is not the same as an empty one. Loading and
 * ending one session both replace the whole list with the answer, while ending all the others
 * works through a copy and loads once at the end. Each coroutine checks after its await that the
 * object still exists before it touches a member.
 */
#include "features/settings/SessionsList.h"

#include "l10n/L10n.h"
#include "state/Detach.h"

#include <QDateTime>

#include <algorithm>

namespace settings {

void SessionsList::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    // Dropped before the load, so rows of the previous app do not stay on screen. A null app just
    // clears the list.
    m_list.reset();
    emit changed();
    if (app)
        state::detach(load(), QStringLiteral("Sessions"));
}

QString SessionsList::titleOf(const model::SessionInfo &s)
{
    const QString product = QStringLiteral("Zelmor Chat");
    // The version counts only beside a platform; without a platform the device name is next.
    if (!s.platform.isEmpty())
        return product + QStringLiteral(" · ") + s.platform
            + (s.appVersion.isEmpty() ? QString() : QStringLiteral(" ") + s.appVersion);
    return s.device.isEmpty() ? product : s.device;
}

QString SessionsList::when(qint64 seconds)
{
    if (seconds < 1)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

QVariantList SessionsList::rows() const
{
    QVariantList out;
    if (!m_list)
        return out;
    for (const model::SessionInfo &s : *m_list) {
        // An empty date leaves the whole line empty below, so no label stands without its date.
        const QString created = when(s.createdAt);
        const QString seen = s.lastSeen > 0 ? when(s.lastSeen) : QString();
        out << QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("title"), titleOf(s)},
            {QStringLiteral("place"), s.location.isEmpty() ? s.ip : s.location},
            {QStringLiteral("created"),
                created.isEmpty() ? QString()
                                  : l10n::tr(QStringLiteral("Первый вход")) + QStringLiteral(": ") + created},
            {QStringLiteral("seen"),
                seen.isEmpty() ? QString()
                               : l10n::tr(QStringLiteral("Последняя активность")) + QStringLiteral(": ") + seen},
            {QStringLiteral("current"), s.current}};
    }
    return out;
}

bool SessionsList::hasOthers() const
{
    if (!m_list)
        return false;
    // False also for a list that holds just the current session.
    return std::any_of(m_list->begin(), m_list->end(), [](const model::SessionInfo &s) { return !s.current; });
}

QCoro::Task<> SessionsList::load()
{
    if (!m_app || !m_app->ownProfile()->calls().listSessions)
        co_return;
    QPointer self(this);
    const auto list = m_app->ownProfile()->calls().listSessions;
    QList<model::SessionInfo> answer = co_await list();
    if (!self)
        co_return;
    m_list = std::move(answer);
    emit changed();
}

void SessionsList::revoke(const QString &id)
{
    state::detach(revokeNow(id), QStringLiteral("Sessions"));
}

// The id is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> SessionsList::revokeNow(QString id)
{
    if (!m_app || !m_app->ownProfile()->calls().revokeSession)
        co_return;
    QPointer self(this);
    const auto revokeCall = m_app->ownProfile()->calls().revokeSession;
    QList<model::SessionInfo> answer = co_await revokeCall(id);
    if (!self)
        co_return;
    // The answer is itself a session list, so no load follows.
    m_list = std::move(answer);
    emit changed();
}

void SessionsList::revokeAll()
{
    state::detach(revokeAllNow(), QStringLiteral("Sessions"));
}

QCoro::Task<> SessionsList::revokeAllNow()
{
    // Without a loaded list there is nothing to walk, so nothing is sent.
    if (!m_list || !m_app || !m_app->ownProfile()->calls().revokeSession)
        co_return;
    QPointer self(this);
    const auto revokeCall = m_app->ownProfile()->calls().revokeSession;
    // A copy, because a load or a single revoke can replace m_list while this loop is suspended,
    // which would break the iteration.
    const QList<model::SessionInfo> shown = *m_list;
    for (const model::SessionInfo &s : shown) {
        if (s.current)
            continue;
        // A failed step toasts for that session and the loop goes on.
        co_await revokeCall(s.id);
        // Once the object is gone the loop stops, and the sessions not yet reached are left alone.
        if (!self)
            co_return;
    }
    // The answers of the steps are not stored; this load publishes the final list.
    co_await load();
}

} // namespace settings
