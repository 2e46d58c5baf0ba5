#pragma once

class QQmlEngine;

namespace services {
class MediaCache;
}
namespace state {
class AppState;
}

namespace app {

// The viewer's ties to this window: signed media addresses from the service host, pictures through the window's
// media cache, picture-in-picture windows of this process, and the main window brought forward on an expand.
void wireViewer(QQmlEngine &engine, state::AppState &appState, services::MediaCache *cache);

} // namespace app
