#pragma once

#include <QString>

// Shoots the group-call lobby, the participants panel, the device popover, the invite picker and the call
// plate, dark and light, into `folder` (names starting with `only`, all when empty).
bool shootCallPanels(const QString &folder, const QString &only);
