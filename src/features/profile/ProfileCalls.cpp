/*
 * Starts a call with the user whose profile is open: it copies the id and the cached card, closes
 * the dialog, opens the chat if there is a card, and then calls.
 */
#include "features/profile/ProfileCalls.h"

#include "state/AppState.h"
#include "state/calls/CallSignals.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "state/stores/ChatListSync.h"

#include <optional>

namespace profile {

void ProfileCalls::callProfileUser(state::AppState *app, bool video)
{
    if (!app)
        return;
    state::NavigationState *nav = app->nav();
    const auto userId = nav->profileUserId();
    if (!userId || userId->isEmpty())
        return;
    const QString id = *userId;
    std::optional<model::UserResult> card;
    if (const auto cached = nav->userCache().constFind(id); cached != nav->userCache().cend())
        card = *cached;
    nav->closeModal();
    if (card) {
        // The call below goes by this same id, so the chat opened and the chat called belong to
        // one user.
        card->id = id;
        app->lookup()->openDmWithUser(*card);
    }
    app->calls()->startCall(state::dmIdFor(app->myUserId(), id), video);
}

} // namespace profile
