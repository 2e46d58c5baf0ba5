#pragma once

#include <QStringList>

#include <memory>
#include <span>

class QQmlEngine;

namespace services {
class NowPlayingChannel;
}

namespace app {

// One native service a window's engine gets: its key and the function that registers it on one engine.
struct EngineService
{
    const char *key;
    void (*registerOn)(QQmlEngine &engine);
};

// The services every window's engine gets, in registration order, so the main window and every secondary
// window (pop-out chat, mini chat, call, incoming call, picture-in-picture) find the same native capabilities.
std::span<const EngineService> engineServices();

// Registers every service of the table on one engine, in table order, and records their keys on it. Every
// window host calls it once for its own new engine.
void registerAllServices(QQmlEngine &engine);

// The main engine's own channel "talvik/now_playing", after the table; secondary engines never get it.
void registerNowPlaying(QQmlEngine &engine);

// What one engine got, in registration order.
QStringList registeredServices(const QQmlEngine &engine);

// The engine's now-playing channel; none on a secondary engine.
std::shared_ptr<services::NowPlayingChannel> nowPlayingOf(const QQmlEngine &engine);

} // namespace app
