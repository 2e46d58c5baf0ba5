#pragma once

#include "state/stores/OverlayState.h"

#include <QObject>

namespace state {

class SettingsState;

// The settings layers in the overlay order: Escape and the narrow back action close the sub-window first,
// then step the settings screen back one level (a sub-section to its parent, a section to the root, the root
// out of settings).
class SettingsOverlays : public QObject, public OverlayOwner
{
    Q_OBJECT
public:
    SettingsOverlays(SettingsState &settings, OverlayState &overlays, QObject *parent = nullptr);

    bool overlayOpen(Overlay rank) const override;
    void closeOverlay(Overlay rank) override;

private:
    SettingsState &m_settings;
};

} // namespace state
