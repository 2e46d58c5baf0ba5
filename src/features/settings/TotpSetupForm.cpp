/*
 * Runs the two-factor set-up dialog: begin asks for an enrolment, and confirm and disable send the
 * entered code through one shared coroutine. The calls come from the application's own-profile
 * state, and the properties share the single changed signal. A failed enrolment or an accepted
 * code closes the dialog through that state, while a refused code leaves it open with an error
 * text.
 */
#include "features/settings/TotpSetupForm.h"

#include "l10n/L10n.h"
#include "state/Detach.h"

#include <QClipboard>
#include <QGuiApplication>

namespace settings {

void TotpSetupForm::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    disconnect(m_link);
    m_app = app;
    if (app)
        m_link
            = connect(app->ownProfile(), &state::OwnProfileState::accountCallsChanged, this, &TotpSetupForm::changed);
    emit changed();
}

// Keeps ASCII digits only, so "12 34-56" gives "123456" and digits of other scripts are dropped.
QString TotpSetupForm::digits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}

void TotpSetupForm::setCode(const QString &text)
{
    const QString next = digits(text).left(6);
    // Comparing the raw text as well matters when filtering undoes the edit: with "123" stored,
    // typing "123a" gives "123" again, yet changed must go out so that the field drops the letter.
    if (next == m_code && text == m_code)
        return;
    m_code = next;
    m_error.clear();
    emit changed();
}

void TotpSetupForm::begin()
{
    if (enabled())
        return;
    state::detach(beginEnroll(), QStringLiteral("Totp"));
}

QCoro::Task<> TotpSetupForm::beginEnroll()
{
    if (m_started || !m_app || !m_app->ownProfile()->calls().enrollTotp)
        co_return;
    // Set before the wait and not reset afterwards, so a second begin cannot start another
    // enrolment on this object.
    m_started = true;
    m_loading = true;
    ++m_enrolments;
    emit changed();
    // Either object can be destroyed during the wait, so guards are taken beforehand and tested
    // before a member is touched again.
    QPointer self(this);
    QPointer<state::AppState> app(m_app);
    const auto enroll = m_app->ownProfile()->calls().enrollTotp;
    std::optional<services::TotpEnrollment> answer = co_await enroll();
    if (!self || !app)
        co_return; // the dialog has gone: nothing shows
    if (!answer) {
        const QString error = app->ownProfile()->accountError();
        app->showToast(error.isEmpty() ? l10n::tr(QStringLiteral("Не удалось начать настройку 2FA")) : error);
        app->ownProfile()->closeTotpSetup();
        co_return;
    }
    m_enrolment = std::move(answer);
    m_loading = false;
    emit changed();
}

void TotpSetupForm::confirm()
{
    state::detach(submit(true), QStringLiteral("Totp"));
}

void TotpSetupForm::disable()
{
    state::detach(submit(false), QStringLiteral("Totp"));
}

QCoro::Task<> TotpSetupForm::submit(bool enable)
{
    if (!m_app || busy())
        co_return; // one request per tap while the first runs
    const QString code = digits(m_code);
    if (code.size() != 6) {
        m_error = QStringLiteral("Введите 6 цифр");
        emit changed();
        co_return;
    }
    const auto call = enable ? m_app->ownProfile()->calls().confirmTotp : m_app->ownProfile()->calls().disableTotp;
    // Leaves before m_submitting is set, so a missing call cannot keep the form busy.
    if (!call)
        co_return;
    m_error.clear();
    m_submitting = true;
    emit changed();
    QPointer self(this);
    QPointer<state::AppState> app(m_app);
    const bool ok = co_await call(code);
    if (!self || !app)
        co_return;
    m_submitting = false;
    if (ok) {
        app->showToast(l10n::tr(enable ? QStringLiteral("2FA включена") : QStringLiteral("2FA выключена")));
        app->ownProfile()->closeTotpSetup();
        co_return;
    }
    const QString error = app->ownProfile()->accountError();
    m_error = error.isEmpty() ? QStringLiteral("Неверный код") : error;
    emit changed();
}

void TotpSetupForm::startDisabling()
{
    m_disabling = true;
    m_error.clear();
    emit changed();
}

void TotpSetupForm::cancelDisabling()
{
    m_disabling = false;
    // Confirming and disabling share this one code field, so a code typed for disabling is not
    // carried over.
    m_code.clear();
    m_error.clear();
    emit changed();
}

void TotpSetupForm::copySecret()
{
    if (!m_enrolment || !m_app)
        return;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(m_enrolment->secret);
    m_app->showToast(l10n::tr(QStringLiteral("Ключ скопирован")));
}

} // namespace settings
