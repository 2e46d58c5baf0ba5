/*
 * Mirrors four stored call switches in memory, reading them when an application is set and writing
 * each change straight back.
 */
#include "features/settings/CallPrefs.h"

#include "state/AppState.h"
#include "storage/PrefsStore.h"

namespace settings {

void CallPrefs::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    // Without an application or a store, the switches and the loaded flag keep their present
    // values.
    if (storage::PrefsStore *prefs = app ? app->prefs() : nullptr) {
        m_noise = prefs->getBool(QStringLiteral("call_noise")).value_or(true);
        m_echo = prefs->getBool(QStringLiteral("call_echo")).value_or(true);
        m_gain = prefs->getBool(QStringLiteral("call_agc")).value_or(true);
        m_ptt = prefs->getBool(QStringLiteral("call_ptt")).value_or(false);
        m_loaded = true;
    }
    emit changed();
}

void CallPrefs::set(const QString &key, bool on)
{
    // An unknown key returns early, so it is neither stored nor signalled.
    if (key == QLatin1String("call_noise"))
        m_noise = on;
    else if (key == QLatin1String("call_echo"))
        m_echo = on;
    else if (key == QLatin1String("call_agc"))
        m_gain = on;
    else if (key == QLatin1String("call_ptt"))
        m_ptt = on;
    else
        return;
    // With no store the change still shows, but lasts only as long as this object.
    if (storage::PrefsStore *prefs = m_app ? m_app->prefs() : nullptr)
        prefs->setBool(key, on);
    emit changed();
}

} // namespace settings
