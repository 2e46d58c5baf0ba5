#pragma once

#include "models/InvitePreview.h"

#include <QVariantMap>

namespace admin {

// What an invite preview card shows: the chat's face, "Канал · 1500 подписч." (or "Группа · … участн."),
// the description and whether the user is in already.
QVariantMap previewCard(const model::InvitePreview &preview);

} // namespace admin
