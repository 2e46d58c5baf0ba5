#pragma once

#include <QString>

class QQuickView;

namespace state {
class AppState;
}

namespace gallery {

// Opens a group chat whose messages show replies, forwards, reactions, mark-up, spoilers, mentions, links and
// link previews, and lays a list of message rows over the conversation column of the window.
// `top`: the list shows its oldest rows instead of the newest.
void showMessages(state::AppState &app, QQuickView &view, const QString &scratchFolder, bool top = false);
// Opens the same group with the messages drawn by tiles of their own: a group event, calls in and out, a card,
// a photo whose file is missing, a GIF without an address and a built-in sticker that is not loaded.
void showSpecialMessages(state::AppState &app);
// Selects text from the middle of one visible row to the middle of a lower one, as a drag would.
void selectAcrossRows(QQuickView &view);

} // namespace gallery
