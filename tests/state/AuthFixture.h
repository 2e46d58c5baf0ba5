/*
 * Sets up the sign-in controller against a scripted gRPC test service, with fakes that count or
 * list the calls it makes to the application and to the server client. A test scripts an answer
 * under the method's path, builds a controller with make(), runs a call to its end with wait() and
 * then checks the controller's status, the fakes and the stored token. Controllers made one after
 * another in a test share the same stores, so a later one can find what an earlier one saved.
 */
#pragma once

#include "gen/Wire.h"
#include "state/auth/AuthController.h"
#include "state/auth/AuthHost.h"
#include "state/auth/AuthServerHooks.h"
#include "storage/AuthTokenStore.h"
#include "storage/DeviceInstall.h"
#include "storage/PrefsStore.h"
#include "storage/SecretStore.h"
#include "support/TestService.h"
#include "support/Wait.h"
#include "util/Clock.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace authtest {

using Status = state::AuthController::AuthStatus;
using testsupport::Outcome;

// Gives the full gRPC method name: "Login" becomes "/talvik.AuthService/Login".
inline std::string path(const char *method)
{
    return std::string("/talvik.AuthService/") + method;
}

// The application state as the session controller sees it.
struct FakeHost : state::AuthHost
{
    int notifies = 0;
    QStringList toasts;
    int hydrated = 0;
    int loads = 0;
    int clears = 0;
    QList<QByteArray> avatars;
    QString avatarUrl;

    void notify() override { ++notifies; }
    void showToast(const QString &text) override { toasts << text; }
    void hydrateOwnFromAuthUser() override { ++hydrated; }
    // The upload counts as done at once: from then on ownAvatarUrl() gives a fixed address, where
    // before it gave an empty string.
    QCoro::Task<void> setOwnAvatarPhoto(QByteArray bytes, QString) override
    {
        avatars << bytes;
        avatarUrl = QStringLiteral("/media/avatar.jpg");
        co_return;
    }
    QString ownAvatarUrl() const override { return avatarUrl; }
    void loadFromServer() override { ++loads; }
    QCoro::Task<void> clearSession() override
    {
        ++clears;
        co_return;
    }
};

// The server client as the session controller sees it.
struct FakeServer : state::AuthServerHooks
{
    QStringList userIds;
    QList<QPair<QString, QString>> accountKeys;
    int publishes = 0;
    int connects = 0;
    int reconnects = 0;

    QCoro::Task<void> setMyUserId(QString userId) override
    {
        userIds << userId;
        co_return;
    }
    void setE2eeAccountKey(QString password, QString userId) override { accountKeys.append({password, userId}); }
    QCoro::Task<void> publishE2eeKeys() override
    {
        ++publishes;
        co_return;
    }
    void connect() override { ++connects; }
    void reconnect() override { ++reconnects; }
};

inline wire::AuthResponse signedIn(const std::string &token, const std::string &userId)
{
    wire::AuthResponse answer;
    answer.set_token(token);
    answer.mutable_user()->set_id(userId);
    answer.mutable_user()->set_name("Вера");
    answer.mutable_user()->set_email("vera@example.com");
    return answer;
}

// Sets exactly one of the two flags and leaves token and user unset, so the pending token is all
// the controller gets to go on with.
inline wire::AuthResponse challenge(const std::string &pendingToken, bool totp = false)
{
    wire::AuthResponse answer;
    if (totp)
        answer.set_totp_required(true);
    else
        answer.set_email_verification_required(true);
    answer.set_pending_token(pendingToken);
    return answer;
}

// Takes the numeric gRPC code, for example 16 for UNAUTHENTICATED.
inline Outcome failure(int code, const std::string &message = {})
{
    return Outcome::error(static_cast<grpc::StatusCode>(code), message);
}

// A controller on the test service with a manual clock, a throw-away preference file and the real keyring.
class AuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storage::DeviceInstall::resetForTesting();
        // Cleared before the test as well as after it, since an aborted run could have left a
        // token in the keyring.
        wait(tokens.clear());
    }
    void TearDown() override { wait(tokens.clear()); }

    // The controller gets raw pointers to members of the fixture, so it must not outlive the test.
    std::unique_ptr<state::AuthController> make(bool showTestCodes = false)
    {
        state::AuthController::Deps deps;
        deps.host = &host;
        deps.prefs = &prefs;
        deps.tokens = &tokens;
        deps.clock = &clock;
        deps.channel = service.makeChannel();
        deps.showTestCodes = showTestCodes;
        auto controller = std::make_unique<state::AuthController>(std::move(deps));
        // Set after construction, so the fake server sees nothing the constructor itself does.
        controller->setServerHooks(&server);
        return controller;
    }

    // Reads the store and not the controller, so it shows what was really saved.
    std::optional<QString> storedToken() { return wait(tokens.load()); }

    // Signs a fresh controller in through login.
    std::unique_ptr<state::AuthController> signedInController(const std::string &token = "tok", bool dev = false)
    {
        // The answer has to be scripted before login() runs, because wait() blocks until the call
        // has ended.
        service.script(path("Login"), Outcome::reply(signedIn(token, "u1")));
        auto controller = make(dev);
        wait(controller->login(QStringLiteral("vera@example.com"), QStringLiteral("pw")));
        EXPECT_EQ(controller->status(), Status::SignedIn);
        return controller;
    }

    testsupport::TestService service;
    util::ManualClock clock;
    // Declaration order matters from here on: prefs needs dir, secrets needs prefs and tokens
    // needs secrets, and they are destroyed in reverse.
    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    storage::SecretStore secrets{prefs, QStringLiteral("Zelmor Chat Tests")};
    storage::AuthTokenStore tokens{secrets};
    FakeHost host;
    FakeServer server;
};

} // namespace authtest
