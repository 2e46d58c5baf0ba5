/*
 * Holds edited copies of the own profile's name, username and bio and compares them with the
 * stored profile on every edit. Each setter stores its text and passes through recheck, which
 * derives the dirty flag and feeds the username check. The check's status then decides, with the
 * other flags, whether canSave lets saveNow send anything. Without an application the typed text
 * is kept, but nothing is compared or saved.
 */
#include "features/settings/AccountSectionForm.h"

#include "state/Detach.h"
#include "util/Handles.h"

namespace settings {

void AccountSectionForm::setApp(state::AppState *app)
{
    // Setting the same application again must not overwrite what the user has typed.
    if (m_app == app)
        return;
    m_app = app;
    m_check.reset();
    if (app) {
        const state::OwnUser &own = app->ownProfile()->own();
        m_name = own.name;
        m_user = util::atHandle(own.user);
        m_bio = own.bio;
        // The check's callback holds this guarded pointer rather than the form, so an application
        // that has gone yields no answer instead of a dangling access.
        QPointer<state::AppState> guard(app);
        m_check = std::make_unique<state::UsernameCheck>(
            app->context()->clock(), [guard](QString username) -> QCoro::Task<std::optional<services::UsernameCheck>> {
                if (!guard || !guard->ownProfile()->calls().checkUsername)
                    co_return std::nullopt;
                // Held in this frame while the check runs, whatever becomes of the profile's calls.
                const auto check = guard->ownProfile()->calls().checkUsername;
                auto answer = co_await check(username);
                co_return answer;
            });
        connect(m_check.get(), &state::UsernameCheck::statusChanged, this, &AccountSectionForm::changed);
    }
    m_dirty = m_saved = false;
    emit appChanged();
    emit changed();
}

void AccountSectionForm::setName(const QString &text)
{
    if (m_name == text)
        return;
    m_name = text;
    recheck();
}

void AccountSectionForm::setUser(const QString &text)
{
    if (m_user == text)
        return;
    m_user = text;
    recheck();
}

void AccountSectionForm::setBio(const QString &text)
{
    if (m_bio == text)
        return;
    m_bio = text;
    recheck();
}

void AccountSectionForm::recheck()
{
    if (!m_app) {
        emit changed();
        return;
    }
    const state::OwnUser &own = m_app->ownProfile()->own();
    const QString h0 = util::bareHandle(own.user);
    const QString h = util::bareHandle(m_user);
    // Outer blanks and the handle's written form don't count as edits: "Ann " against a stored
    // "Ann" leaves the form clean.
    m_dirty = !(m_name.trimmed() == own.name && h == h0 && m_bio.trimmed() == own.bio);
    if (m_dirty)
        m_saved = false;
    const bool changedHandle = h != h0 && !h.isEmpty();
    if (m_check)
        m_check->update(h, changedHandle);
    emit changed();
}

bool AccountSectionForm::canSave() const
{
    // Only these three statuses block saving; an empty status, as when there is no check, passes.
    const QString s = status();
    return m_dirty && !m_busy && s != QLatin1String("taken") && s != QLatin1String("invalid")
        && s != QLatin1String("checking") && !m_name.trimmed().isEmpty();
}

void AccountSectionForm::save()
{
    // The form is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda.
    state::detach(
        [](AccountSectionForm *form) -> QCoro::Task<> { co_await form->saveNow(); }(this), QStringLiteral("Account"));
}

QCoro::Task<bool> AccountSectionForm::saveNow()
{
    if (!canSave() || !m_app)
        co_return false;
    QPointer self(this);
    // Set before the wait, so a second save fails in canSave while this one runs.
    m_busy = true;
    emit changed();
    const std::optional<QString> error = co_await m_app->ownProfile()->editOwnProfile(m_bio, m_name, m_user);
    // The form may be destroyed during the wait, so this test precedes any member access.
    if (!self)
        co_return false;
    m_busy = false;
    if (error) {
        // The fields stay as typed; the reason shows.
        if (m_app)
            m_app->showToast(*error);
        emit changed();
        co_return false;
    }
    m_dirty = false;
    m_saved = true;
    if (m_check)
        m_check->update({}, false);
    emit changed();
    co_return true;
}

} // namespace settings
