/*
 * Keeps the view environment of one QML engine in step with the application state set on it. of()
 * finds or makes the object for an engine, setAppState() moves the signal links from the old state
 * to the new, and the follow functions copy the toast, the tokens and the reduced motion choice
 * into the view. View and state are guarded pointers, so either may go away first and each push
 * tests for that.
 */
#include "features/common/AppEnv.h"

#include "state/AppState.h"
#include "widgets/ViewEnv.h"

#include <QQmlEngine>

namespace common {

namespace {
const char *const kProperty = "_zelmorAppEnv";
}

AppEnv::AppEnv(widgets::ViewEnv *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{ }

AppEnv *AppEnv::of(QQmlEngine *engine)
{
    if (auto *env = engine->property(kProperty).value<AppEnv *>())
        return env;
    // The engine becomes the parent and destroys the object; the property holds just a pointer for
    // later lookups.
    auto *env = new AppEnv(widgets::ViewEnv::of(engine), engine);
    engine->setProperty(kProperty, QVariant::fromValue(env));
    return env;
}

AppEnv *AppEnv::create(QQmlEngine *engine, QJSEngine *)
{
    AppEnv *env = of(engine);
    // The engine already owns the object as its parent, so the QML side must not delete it too.
    QJSEngine::setObjectOwnership(env, QJSEngine::CppOwnership);
    return env;
}

void AppEnv::setAppState(state::AppState *appState)
{
    if (m_state == appState)
        return;
    // Without this the old state would go on driving the view beside the new one.
    disconnect(m_localeLink);
    disconnect(m_toastLink);
    disconnect(m_tokensLink);
    disconnect(m_motionLink);
    m_state = appState;
    if (appState) {
        m_localeLink = connect(appState, &state::AppState::localeRevChanged, this, [this] {
            if (m_view)
                m_view->bumpLocaleRev();
        });
        m_toastLink = connect(appState, &state::AppState::toastChanged, this, &AppEnv::followToast);
        m_tokensLink = connect(appState->settings(), &state::SettingsState::tokensChanged, this, &AppEnv::followLook);
        m_motionLink = connect(appState->settings(), &state::SettingsState::settingsChanged, this, &AppEnv::followLook);
    }
    if (m_view)
        m_view->bumpLocaleRev(); // another state may speak another language
    followToast();
    if (appState) {
        // Stored before followLook(), whose comparison then finds no change. A new state that
        // doesn't reduce motion therefore leaves the view's own setting as it was.
        m_reduceMotion = appState->settings()->reduceMotion();
        if (m_reduceMotion && m_view)
            m_view->setReduceMotion(true);
        followLook();
    }
    emit appStateChanged();
}

void AppEnv::followToast()
{
    if (m_view)
        m_view->setToast(m_state ? m_state->toast() : QString());
}

void AppEnv::followLook()
{
    if (!m_view || !m_state)
        return;
    const state::SettingsState *settings = m_state->settings();
    m_view->followTokens(settings->tokens(), settings->themeDarkness(), settings->dark());
    // Only a change of the choice reaches the view kit, which others (tests, the platform) may also set.
    if (settings->reduceMotion() != m_reduceMotion) {
        m_reduceMotion = settings->reduceMotion();
        m_view->setReduceMotion(m_reduceMotion);
    }
}

} // namespace common
