/*
 * Holds edits to the own profile apart from the shared working copy until a save. setApp seeds the
 * fields and builds the username check; the setters then change the fields and emit `changed`,
 * which also covers the values derived from them. setUser feeds the check, whose status changes
 * come back through the same signal. saveNow reads that status first, then writes the three fields
 * into the working copy and waits for the profile state to save it.
 */
#include "features/profile/EditProfileForm.h"

#include "state/Detach.h"
#include "util/Handles.h"

namespace profile {

const QStringList &EditProfileForm::avatarSwatches()
{
    static const QStringList swatches = {
        QStringLiteral("linear-gradient(135deg,#C25B5B,#8E3D3D)"),
        QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)"),
        QStringLiteral("linear-gradient(135deg,#5C8CFF,#4F6CE5)"),
        QStringLiteral("linear-gradient(135deg,#3DDC97,#1FA866)"),
        QStringLiteral("linear-gradient(135deg,#FF5C9E,#C05CFF)"),
        QStringLiteral("linear-gradient(135deg,#FF8A5C,#FF5C7A)"),
    };
    return swatches;
}

const QStringList &EditProfileForm::bannerSwatches()
{
    static const QStringList swatches = {
        QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)"),
        QStringLiteral("linear-gradient(135deg,#5C8CFF,#3B6BE8)"),
        QStringLiteral("linear-gradient(135deg,#FF5C9E,#C05CFF)"),
        QStringLiteral("linear-gradient(135deg,#3DDC97,#1FA866)"),
        QStringLiteral("linear-gradient(135deg,#FF8A5C,#FF5C7A)"),
        QStringLiteral("linear-gradient(135deg,#2A2440,#16121F)"),
    };
    return swatches;
}

void EditProfileForm::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    m_check.reset();
    if (app) {
        const auto &copy = app->ownProfile()->editOwn();
        m_name = copy ? copy->name : QString();
        m_user = copy ? util::bareHandle(copy->user) : QString();
        m_bio = copy ? copy->bio : QString();
        // The baseline is trimmed because setUser compares trimmed text with it.
        m_initialUser = m_user.trimmed();
        QPointer<state::AppState> guard(app);
        m_check = std::make_unique<state::UsernameCheck>(
            app->context()->clock(), [guard](QString username) -> QCoro::Task<std::optional<services::UsernameCheck>> {
                if (!guard || !guard->ownProfile()->calls().checkUsername)
                    co_return std::nullopt;
                // A copy held in the coroutine frame keeps the callable alive while its request is
                // pending.
                const auto check = guard->ownProfile()->calls().checkUsername;
                co_return co_await check(username);
            });
        connect(m_check.get(), &state::UsernameCheck::statusChanged, this, &EditProfileForm::changed);
    }
    emit appChanged();
    emit changed();
}

void EditProfileForm::setName(const QString &text)
{
    if (m_name == text)
        return;
    m_name = text;
    emit changed();
}

void EditProfileForm::setUser(const QString &text)
{
    if (m_user == text)
        return;
    m_user = text;
    const QString trimmed = text.trimmed();
    // The flag is false for an empty name or the opening one: after opening with "anna", typing
    // "anna " trims back to "anna" and asks for no check.
    if (m_check)
        m_check->update(trimmed, !trimmed.isEmpty() && trimmed != m_initialUser);
    emit changed();
}

void EditProfileForm::setBio(const QString &text)
{
    if (m_bio == text)
        return;
    m_bio = text;
    emit changed();
}

QString EditProfileForm::previewInitials() const
{
    // A name of only spaces counts as empty, so the working copy's initials stand in.
    if (!m_name.trimmed().isEmpty())
        return state::OwnProfileState::initialsOf(m_name);
    if (m_app && m_app->ownProfile()->editOwn())
        return m_app->ownProfile()->editOwn()->initials;
    return {};
}

void EditProfileForm::save()
{
    // The form is passed as a parameter, not captured: the temporary lambda dies at the end of
    // this statement, while parameters live on in the coroutine frame.
    state::detach(
        [](EditProfileForm *form) -> QCoro::Task<> { co_await form->saveNow(); }(this), QStringLiteral("EditProfile"));
}

QCoro::Task<bool> EditProfileForm::saveNow()
{
    const QString s = status();
    // Other statuses, the empty one included, let the save go on.
    if (!m_app || s == QLatin1String("taken") || s == QLatin1String("invalid"))
        co_return false; // the overlay stays open, no message
    state::OwnProfileState *own = m_app->ownProfile();
    own->patchEditProfile(
        {{QStringLiteral("name"), m_name}, {QStringLiteral("user"), m_user}, {QStringLiteral("bio"), m_bio}});
    co_return co_await own->saveProfile();
}

} // namespace profile
