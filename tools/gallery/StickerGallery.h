#pragma once

#include <QString>

namespace state {
class AppState;
}

namespace gallery {

// Two packs of the user's own (one empty), a sticker whose pack is gone and two custom emoji.
void seedStickers(state::AppState &app);

// Seeds the collection and opens one sticker dialog: "manager", "create", "sheet" (a foreign sticker's
// sheet) or "emojiCreate".
void showStickerDialog(state::AppState &app, const QString &which);

} // namespace gallery
