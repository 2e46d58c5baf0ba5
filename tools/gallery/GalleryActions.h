#pragma once

#include <QString>

class QQuickView;

namespace state {
class AppState;
}

namespace gallery {

// Over the open group of `showMessages`: the message or chat menu (near the middle or a window edge), the chat
// menu's folder page, the forward picker and options, the selection bar, the pinned bar, the date calendar or
// the in-chat search bar, as named by `what`.
void showActions(state::AppState &app, QQuickView &view, const QString &what);

} // namespace gallery
