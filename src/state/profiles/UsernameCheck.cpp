/*
 * Turns edits of a username field into a status text. Each update cancels the pending timer and
 * records the text; when the timer fires, run asks the checker and maps its answer to a status,
 * provided the text is still current.
 */
#include "state/profiles/UsernameCheck.h"

#include "state/Detach.h"

#include <QPointer>

namespace state {

UsernameCheck::UsernameCheck(util::Clock &clock, Checker checker, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_checker(std::move(checker))
{ }

void UsernameCheck::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void UsernameCheck::update(const QString &username, bool check)
{
    m_timer.cancel();
    // With checking off the current text becomes empty, so a request already under way for a
    // non-empty name finds a mismatch and cannot bring a status back.
    m_current = check ? username : QString();
    if (!check) {
        setStatus(QString());
        return;
    }
    setStatus(QStringLiteral("checking"));
    m_timer = m_clock.after(kDebounceMs, this, [this, username] { detach(run(username), QStringLiteral("Username")); });
}

QCoro::Task<> UsernameCheck::run(QString username)
{
    if (!m_checker) {
        setStatus(QString());
        co_return;
    }
    QPointer self(this);
    ++m_requests;
    const Checker checker = m_checker; // kept in this frame while it runs
    const std::optional<services::UsernameCheck> answer = co_await checker(username);
    // The order matters: self must be tested before m_current is read, as the object may be
    // destroyed during the await.
    if (!self || m_current != username)
        co_return; // the field holds another text now, or the page has gone
    if (!answer)
        setStatus(QString());
    else if (!answer->valid)
        setStatus(QStringLiteral("invalid"));
    else
        setStatus(answer->available ? QStringLiteral("ok") : QStringLiteral("taken"));
}

} // namespace state
