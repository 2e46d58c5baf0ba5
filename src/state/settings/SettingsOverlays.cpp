/*
 * Presents the settings screen and its sub-window to the overlay order as two layers. It keeps no
 * open flag of its own: queries and close requests go straight to the settings state.
 */
#include "state/settings/SettingsOverlays.h"

#include "state/settings/SettingsState.h"

namespace state {

SettingsOverlays::SettingsOverlays(SettingsState &settings, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // One object serves both ranks, so the rank argument tells the layers apart.
    overlays.addOverlay(Overlay::SettingsSub, this);
    overlays.addOverlay(Overlay::Settings, this);
}

bool SettingsOverlays::overlayOpen(Overlay rank) const
{
    if (rank == Overlay::SettingsSub)
        return !m_settings.settingsSub().isEmpty();
    return rank == Overlay::Settings && m_settings.settingsOpen();
}

void SettingsOverlays::closeOverlay(Overlay rank)
{
    if (rank == Overlay::SettingsSub)
        m_settings.closeSettingsSub();
    else if (rank == Overlay::Settings)
        m_settings.settingsBack();
}

} // namespace state
