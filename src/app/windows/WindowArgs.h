#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace app {

// The kinds of window an argument envelope can name.
enum class WindowKind { Main, Incoming, CallWindow, Mini, FullChat, Pip, Test, Unknown };

// One window's definition as the multi-window facility answers it.
struct WindowDefinition
{
    quint64 id = 0;
    QString arguments; // empty for the main window
};

// The envelope object when the text is a JSON object whose "w" is a string; nothing otherwise. Never fails.
std::optional<QJsonObject> parseSubWindowArgs(const QString &text);

// The kind an envelope names: "incoming", "callwin", "mini", "fullchat", "pip", "test", else Unknown.
WindowKind windowKindOf(const QJsonObject &envelope);
// The kind a definition's argument text routes to (Main when it is no envelope).
WindowKind routeOf(const QString &arguments);
// Every secondary kind but the call window starts the media engine first.
bool needsMediaEngine(WindowKind kind);
QString kindName(WindowKind kind);

} // namespace app
