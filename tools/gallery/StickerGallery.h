#pragma once

#include <QString>

class QQuickWindow;

namespace state {
class AppState;
}

namespace gallery {

// Two packs of the user's own (one empty), a sticker whose pack is gone and two custom emoji.
void seedStickers(state::AppState &app);

// Seeds the collection and opens one sticker dialog: "manager", "create", "sheet" (a foreign sticker's
// sheet) or "emojiCreate".
void showStickerDialog(state::AppState &app, const QString &which);

// Presses the first sticker tile of the window and holds it past the long-press delay and the preview's
// entrance, without releasing.
void holdFirstSticker(QQuickWindow &window);

} // namespace gallery
