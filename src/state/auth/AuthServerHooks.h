#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace state {

// What the session controller calls on the window's server client. Optional: a state without a server
// client gives the controller none, and these steps are skipped.
class AuthServerHooks
{
public:
    virtual ~AuthServerHooks() = default;

    virtual QCoro::Task<void> setMyUserId(QString userId) = 0;
    // Starts deriving the backup key of the encryption layer; returns at once.
    virtual void setE2eeAccountKey(QString password, QString userId) = 0;
    virtual QCoro::Task<void> publishE2eeKeys() = 0;
    // Opens the live event stream when a token is held.
    virtual void connect() = 0;
    // Closes the live event stream and opens it again (it stays closed without a token).
    virtual void reconnect() = 0;
};

} // namespace state
