/*
 * Mirrors the playback service into two cached values for the capsule: setApp moves the change
 * subscription to the new app and refreshes, and refresh recomputes both values and signals just
 * those that differ.
 */
#include "features/viewer/PlayerCapsuleModel.h"

#include "features/viewer/ViewerFormat.h"
#include "services/playback/PlaybackService.h"
#include "state/media/PlaybackState.h"

namespace viewer {

void PlayerCapsuleModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // Without this, a replaced app's player would keep driving refresh.
    if (m_app)
        disconnect(m_app->playback()->service(), nullptr, this, nullptr);
    m_app = app;
    if (m_app)
        connect(m_app->playback()->service(), &services::PlaybackService::changed, this, &PlayerCapsuleModel::refresh);
    emit appChanged();
    refresh();
}

void PlayerCapsuleModel::refresh()
{
    const bool shown = ViewerFormat::capsuleVisible(m_app);
    QVariantMap texts = ViewerFormat::capsuleTexts(m_app);
    if (texts != m_texts) {
        m_texts = std::move(texts);
        emit textsChanged();
    }
    if (shown != m_shown) {
        m_shown = shown;
        emit shownChanged();
    }
}

} // namespace viewer
