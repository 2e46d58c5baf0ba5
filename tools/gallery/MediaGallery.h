#pragma once

#include <QString>

namespace state {
class AppState;
}

namespace gallery {

// The media screens over the open conversation: "preview" (four files waiting to be sent), "attach" (the
// attachment menu with recent files, two selected), "poll" (the new poll dialog), "albums:N,M,..." (albums of these
// numbers of photos), "files" (file rows, a music file, a GIF with its star, a translated message) and "polls"
// (polls open, voted, closed and a quiz).
void showMedia(state::AppState &app, const QString &which);

} // namespace gallery
