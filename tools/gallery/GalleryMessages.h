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

} // namespace gallery
