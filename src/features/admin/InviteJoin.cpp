/*
 * Carries out the press on an invite card. A member's card needs no request and only navigates;
 * otherwise a detached coroutine sends the invite and reports its progress through setBusy.
 */
#include "features/admin/InviteJoin.h"

#include "state/AppState.h"
#include "state/Detach.h"
#include "state/admin/AdminState.h"
#include "state/navigation/NavigationState.h"

#include <QPointer>

namespace admin {

namespace {

// Everything is taken by value, so the coroutine's frame owns it across the await.
QCoro::Task<> join(
    QPointer<QObject> form, QPointer<state::AppState> app, QString invite, std::function<void(bool)> setBusy)
{
    const bool joined = co_await app->admin()->joinByInvite(invite);
    // setBusy may capture the form, so it must not be called once the form is gone.
    if (!form)
        co_return;
    setBusy(false);
    if (joined && app)
        app->nav()->closeModal();
}

} // namespace

void joinFromCard(QObject *form, state::AppState *app, const QVariantMap &card, const QString &invite,
    std::function<void(bool)> setBusy)
{
    if (card.value(QStringLiteral("alreadyMember")).toBool()) {
        const QString chatId = card.value(QStringLiteral("chatId")).toString();
        app->nav()->closeModal();
        app->nav()->openChat(chatId);
        return;
    }
    setBusy(true);
    state::detach(join(form, app, invite, std::move(setBusy)));
}

} // namespace admin
