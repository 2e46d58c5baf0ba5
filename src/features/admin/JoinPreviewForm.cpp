/*
 * Loads one invite preview when the app is first set and lets the user act on it. setApp takes the
 * target from the app's lookup state and starts load, which fills either the card or the failed
 * flag; join then hands that card to joinFromCard.
 */
#include "features/admin/JoinPreviewForm.h"

#include "features/admin/InviteCardText.h"
#include "features/admin/InviteJoin.h"
#include "state/Detach.h"
#include "state/admin/AdminState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"

namespace admin {

JoinPreviewForm::JoinPreviewForm(QObject *parent)
    : QObject(parent)
{ }

void JoinPreviewForm::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    // One load per opening, for the target stored at that moment.
    if (m_app && m_target.isEmpty()) {
        m_target = m_app->lookup()->joinPreviewTag();
        state::detach(load(m_target));
    }
    emit changed();
}

QCoro::Task<> JoinPreviewForm::load(QString target)
{
    QPointer self(this);
    const auto got = co_await m_app->admin()->previewInvite(target);
    // The dialog may have been closed while the preview was loading.
    if (!self)
        co_return;
    if (got)
        m_preview = previewCard(*got);
    m_failed = !got;
    emit changed();
}

void JoinPreviewForm::join()
{
    // An empty card means the preview is still loading or has failed, so there is nothing to join
    // yet.
    if (!m_app || m_preview.isEmpty() || m_busy)
        return;
    joinFromCard(this, m_app, m_preview, m_target, [this](bool busy) {
        m_busy = busy;
        emit changed();
    });
}

} // namespace admin
