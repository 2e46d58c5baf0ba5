/*
 * Runs the two account requests, changing the password and deleting the account, as coroutines
 * over calls held by the app's own profile. The QML entry points detach them and return at once;
 * the outcome reaches the page through the error, the busy flag and the changed signal. Both keep
 * one order: raise busy and clear the old error, await, check that form and app still exist, lower
 * busy, then show the failure or move on.
 */
#include "features/settings/PasswordForms.h"

#include "l10n/L10n.h"
#include "state/Detach.h"

namespace settings {

std::optional<QString> PasswordForm::check(const QString &next, const QString &repeat)
{
    // QString lengths are UTF-16 units.
    if (next.size() < kMinLength)
        return QStringLiteral("Пароль должен быть не короче 8 символов");
    if (next.size() > kMaxLength)
        return QStringLiteral("Пароль: не длиннее 72 символов");
    if (next != repeat)
        return QStringLiteral("Пароли не совпадают");
    return std::nullopt;
}

void PasswordForm::setFields(const QString &current, const QString &next, const QString &repeat)
{
    m_current = current;
    m_next = next;
    m_repeat = repeat;
    emit changed();
}

void PasswordForm::save()
{
    state::detach(
        [](PasswordForm *form) -> QCoro::Task<> { co_await form->saveNow(); }(this), QStringLiteral("Password"));
}

QCoro::Task<> PasswordForm::saveNow()
{
    if (m_busy)
        co_return; // one request at a time
    if (const auto failure = check(m_next, m_repeat)) {
        m_error = l10n::tr(*failure);
        emit changed();
        co_return;
    }
    if (!m_app || !m_app->ownProfile()->calls().changePassword)
        co_return;
    m_busy = true;
    m_error.clear();
    emit changed();
    // The form can be destroyed during the await. This pointer then turns null and has to be
    // tested before any member is read.
    QPointer self(this);
    // A copy in the coroutine frame, so the callable outlives the await whatever happens to the
    // profile.
    const auto change = m_app->ownProfile()->calls().changePassword;
    const std::optional<QString> failure = co_await change(m_current, m_next);
    if (!self || !m_app)
        co_return; // the page has gone: no toast, no navigation
    m_busy = false;
    // A value is the failure text, shown as it came; no value means success.
    if (failure) {
        m_error = *failure;
        emit changed();
        co_return;
    }
    emit changed();
    m_app->showToast(l10n::tr(QStringLiteral("Пароль изменён")));
    m_app->settings()->setSettingsSection(QStringLiteral("privacy"));
}

void DeleteAccountForm::remove()
{
    state::detach([](DeleteAccountForm *form) -> QCoro::Task<> { co_await form->removeNow(); }(this),
        QStringLiteral("DeleteAccount"));
}

QCoro::Task<> DeleteAccountForm::removeNow()
{
    if (m_busy || !m_app || !m_app->ownProfile()->calls().deleteAccount)
        co_return;
    m_busy = true;
    m_error.clear();
    emit changed();
    QPointer self(this);
    const auto erase = m_app->ownProfile()->calls().deleteAccount;
    const std::optional<QString> failure = co_await erase(m_password);
    if (!self || !m_app)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = *failure;
        emit changed();
        co_return;
    }
    emit changed();
    // A local pointer, so the logout does not read this form's member after the settings are
    // closed.
    QPointer<state::AppState> app(m_app);
    app->settings()->closeSettings();
    app->ownProfile()->logout();
}

} // namespace settings
