#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace state {

// What the session controller needs of the application state that owns it.
class AuthHost
{
public:
    virtual ~AuthHost() = default;

    // Announces a change of the controller to the state's listeners.
    virtual void notify() = 0;
    // Shows a toast; the text is final (translated or not, as the caller chose).
    virtual void showToast(const QString &text) = 0;
    // Takes the signed-in account (AuthController::user) into the own profile.
    virtual void hydrateOwnFromAuthUser() = 0;
    // Uploads the avatar chosen at registration and saves the profile with it.
    virtual QCoro::Task<void> setOwnAvatarPhoto(QByteArray bytes, QString ext) = 0;
    // The own profile's avatar address (empty when none).
    virtual QString ownAvatarUrl() const = 0;
    // The session became signed in (on whichever road): connects and starts loading its data; not awaited.
    virtual void loadFromServer() = 0;
    // Wipes everything the state keeps of the session.
    virtual QCoro::Task<void> clearSession() = 0;
};

} // namespace state
