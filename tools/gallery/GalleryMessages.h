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
// Selects text from the middle of one visible row to the middle of a lower one, as a drag would.
void selectAcrossRows(QQuickView &view);

} // namespace gallery
