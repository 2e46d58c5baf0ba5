#pragma once

#include "app/windows/WindowArgs.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

namespace app {

class WindowHost;
class WindowChannel;

// The windows of this process. Each window has an identifier, one argument text, its own QML engine and
// its own state; windows talk only over named channels. The main window has id 0 and no arguments.
class WindowFacility : public QObject
{
    Q_OBJECT
public:
    // Builds a window's views; false when the entry failed (the window is then closed).
    using Entry = std::function<bool(WindowHost &host, const QJsonObject &envelope)>;
    // Starts the media engine before a media window's entry.
    using MediaInit = std::function<void()>;

    explicit WindowFacility(QObject *parent = nullptr);
    ~WindowFacility() override;

    void setMainEntry(Entry entry) { m_mainEntry = std::move(entry); }
    void registerEntry(WindowKind kind, Entry entry) { m_entries[kind] = std::move(entry); }
    void setMediaInit(MediaInit init) { m_mediaInit = std::move(init); }

    // Opens the main window (id 0, empty arguments) and routes it.
    WindowHost *startMain();
    // Opens a secondary window with an argument text and routes it; the new window's id.
    quint64 createWindow(const QString &arguments);
    // A window's definition, answered at once; nothing for an unknown id.
    std::optional<WindowDefinition> definition(quint64 id) const;
    WindowHost *window(quint64 id) const;
    QList<quint64> windowIds() const;
    void closeWindow(quint64 id);

    // The kind each routed window ended up as (tests and logging).
    std::optional<WindowKind> routedKind(quint64 id) const;

signals:
    void windowRouted(quint64 id, app::WindowKind kind);
    void windowClosed(quint64 id);

private:
    WindowHost *open(quint64 id, const QString &arguments);
    void run(WindowHost *host, WindowKind kind, const QJsonObject &envelope);

    Entry m_mainEntry;
    std::map<WindowKind, Entry> m_entries;
    MediaInit m_mediaInit;
    std::map<quint64, QPointer<WindowHost>> m_windows;
    QHash<quint64, WindowKind> m_routed;
    quint64 m_nextId = 1;
};

} // namespace app
