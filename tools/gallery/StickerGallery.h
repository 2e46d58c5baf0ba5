#pragma once

#include <QString>

namespace state {
class AppState;
}

namespace gallery {

// Fills the collection with a few packs and custom emoji and opens one sticker dialog: "manager", "create",
// "sheet" (a foreign sticker's sheet) or "emojiCreate".
void showStickerDialog(state::AppState &app, const QString &which);

} // namespace gallery
