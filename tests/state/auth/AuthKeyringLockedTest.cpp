// The restore when the keyring stays locked (its unlock prompt cancelled or never answered): the stored
// session cannot be read, so the sign-in card shows and says why, and the service is never asked.
#include "AuthFixture.h"
#include "support/KeyringControl.h"

namespace {

using namespace authtest;

class AuthKeyringLocked : public AuthTest
{ };

TEST_F(AuthKeyringLocked, ALockedKeyringSaysWhyTheStoredSessionWasNotUsed)
{
    ASSERT_TRUE(wait(tokens.save(QStringLiteral("stored-token"))));
    ASSERT_TRUE(keyringtest::lockLogin());
    {
        // Nobody answers the unlock prompt; it is given up after a moment, as a cancelled one would be.
        storage::SecretStore impatient{
            prefs, QStringLiteral("Zelmor Chat Tests"), storage::SecretStore::kTimeout, std::chrono::seconds(2)};
        storage::AuthTokenStore locked{impatient};
        state::AuthController::Deps deps;
        deps.host = &host;
        deps.prefs = &prefs;
        deps.tokens = &locked;
        deps.clock = &clock;
        deps.channel = service.makeChannel();
        state::AuthController controller(std::move(deps));
        controller.setServerHooks(&server);
        wait(controller.restore());
        EXPECT_EQ(controller.status(), Status::SignedOut);
        EXPECT_TRUE(controller.error().contains(QStringLiteral("хранилище паролей не разблокировано")))
            << controller.error().toStdString();
        EXPECT_TRUE(service.callsTo(path("Me")).empty());
    }
    ASSERT_TRUE(keyringtest::unlockLogin());
    // Nothing stored: the card shows without a word.
    wait(tokens.clear());
    auto controller = make();
    wait(controller->restore());
    EXPECT_EQ(controller->status(), Status::SignedOut);
    EXPECT_TRUE(controller->error().isEmpty());
}

} // namespace
