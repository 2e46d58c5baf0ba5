#pragma once

#include "models/AuthUser.h"

#include <QString>

#include <optional>

namespace services {
class AccountClient;
}

namespace state {

// What the account actions and the staff desk need of the session controller they serve.
class AuthSession
{
public:
    virtual ~AuthSession() = default;

    // The account client of the session (the token of the moment goes with each call).
    virtual services::AccountClient &client() = 0;
    // Raised whenever a session ends or another begins: answers of an older session are dropped.
    virtual quint64 epoch() const = 0;
    // A token is held and the session is signed in.
    virtual bool signedIn() const = 0;
    virtual const std::optional<model::AuthUser> &user() const = 0;
    virtual void setUser(model::AuthUser user) = 0;
    // The screen-error style the session's screens share: `busy` while a call runs, the failure text.
    virtual void setBusy(bool busy) = 0;
    virtual void setScreenError(std::optional<QString> text) = 0;
    // Announces a change to the session's listeners.
    virtual void notify() = 0;
    // Shows a toast; the text is final.
    virtual void toast(const QString &text) = 0;
    // The text in the user's language.
    virtual QString lookUp(const QString &text) const = 0;
};

} // namespace state
