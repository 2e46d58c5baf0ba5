/*
 * Tells the narrow composer whether to offer joining or posting, and carries out the join, the
 * send and the start of the send animation. The state getters cache nothing: they ask the app on
 * each read, and the links made in setApp() forward navigation and chat signals straight to
 * changed() so that bindings read again. send() works through the given composer model and then
 * judges the outcome by the app's draft.
 */
#include "features/mobilechat/MobileComposerState.h"

#include "state/Detach.h"
#include "state/composer/ComposerState.h"
#include "state/composer/PostingRights.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"

#include <algorithm>

namespace mobilechat {

std::optional<QRectF> sendFlightTarget(int textLength, QRectF from, double windowWidth, bool reduceMotion)
{
    if (reduceMotion || from.isEmpty() || windowWidth < 1000)
        return std::nullopt;
    // The upper bound is raised to at least 76 because std::clamp needs its low bound not to
    // exceed the high one. Twenty characters from a field 300 wide give 7.5 * 20 + 44 = 194; in a
    // window of 1200 the box then starts at x = 1200 - 12 - 194 = 994.
    const double w = std::clamp(7.5 * textLength + 44, 76.0, std::max(from.width(), 76.0));
    const double h = std::min(from.height(), 42.0);
    return QRectF(windowWidth - 12 - w, from.top() - 78, w, h);
}

MobileComposerState::MobileComposerState(QObject *parent)
    : QObject(parent)
{ }

void MobileComposerState::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // Clearing a list of connection handles does not break the connections, so each is
    // disconnected first; otherwise the former app would go on triggering changed().
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (m_app) {
        m_links << connect(m_app->nav(), &state::NavigationState::activeChanged, this, &MobileComposerState::changed);
        m_links << connect(m_app->nav(), &state::NavigationState::overlaysChanged, this, &MobileComposerState::changed);
        // Joins, rights and the previewed record arrive with the chats.
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &MobileComposerState::changed);
    }
    emit appChanged();
    emit changed();
}

bool MobileComposerState::previewing() const
{
    return m_app && m_app->nav()->isPreviewingChat();
}

bool MobileComposerState::joining() const
{
    return m_app && m_app->nav()->joining();
}

QString MobileComposerState::joinLabel() const
{
    if (!m_app)
        return {};
    return m_app->nav()->activeChat().kind == QLatin1String("channel") ? QStringLiteral("ПОДПИСАТЬСЯ")
                                                                       : QStringLiteral("ПРИСОЕДИНИТЬСЯ К ГРУППЕ");
}

bool MobileComposerState::canPost() const
{
    return m_app && m_app->posting()->canIPostHere();
}

void MobileComposerState::join()
{
    // The joining() check keeps a second tap from starting another join while one is under way.
    if (m_app && !joining())
        state::detach(m_app->nav()->joinPreview(), QStringLiteral("MobileComposer"));
}

bool MobileComposerState::send(composer::ComposerModel *composer, QRectF from, double windowWidth)
{
    if (!m_app || !composer || !composer->field())
        return false;
    // The length has to be read before sendNow(), since a successful send empties the draft and
    // the flight's width depends on the text that left.
    const int length = int(composer->field()->property("text").toString().trimmed().size());
    composer->sendNow();
    // A refused send (or one inside the guard) leaves the text where it was, and nothing flies.
    if (!m_app->composer()->draftText().isEmpty())
        return false;
    const bool reduce = m_app->settings()->reduceMotion();
    // The result stays true when no flight plays: the text has gone either way.
    if (const auto target = sendFlightTarget(length, from, windowWidth, reduce))
        emit flightStarted(from, *target);
    return true;
}

} // namespace mobilechat
