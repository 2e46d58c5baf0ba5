#pragma once

#include "state/media/VideoPipWindow.h"
#include "state/media/ViewerState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QQuickView;

namespace viewer {

// What one picture-in-picture window plays and how it leaves: its arguments, its playback settings and the
// one-time "expand" or "closed" report to the main window.
class PipSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its window")
    Q_PROPERTY(QString src READ src CONSTANT)
    Q_PROPERTY(qint64 startMs READ startMs CONSTANT)
    Q_PROPERTY(bool startPlaying READ startPlaying CONSTANT)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY settingsChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY settingsChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY settingsChanged)
    Q_PROPERTY(QString rateLabel READ rateLabel NOTIFY settingsChanged)
    Q_PROPERTY(state::ViewerState *viewer READ viewer CONSTANT)
public:
    PipSession(const QString &args, state::ViewerState *viewer, std::function<void(QString, QString)> report,
        QObject *parent = nullptr);

    QString src() const { return m_src; }
    qint64 startMs() const { return m_startMs; }
    bool startPlaying() const { return m_startPlaying; }
    double rate() const { return m_rate; }
    void setRate(double rate);
    double volume() const { return m_volume; }
    void setVolume(double volume);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    QString rateLabel() const;
    state::ViewerState *viewer() const { return m_viewer; }
    bool closing() const { return m_closing; }

    Q_INVOKABLE void cycleRate();
    Q_INVOKABLE void toggleMuted() { setMuted(!m_muted); }
    Q_INVOKABLE double playerVolume() const;
    // "expand" or "closed" with the state the window leaves in; once.
    Q_INVOKABLE void leave(const QString &method, qint64 positionMs, bool playing);
    QString payload(qint64 positionMs, bool playing) const;

signals:
    void settingsChanged();
    // The window shuts down (its own leave or the main window's "window_close").
    void shutdown();

public:
    void close();

private:
    QString m_src;
    qint64 m_startMs = 0;
    bool m_startPlaying = true;
    double m_rate = 1.0;
    double m_volume = 1.0;
    bool m_muted = false;
    bool m_closing = false;
    QPointer<state::ViewerState> m_viewer;
    std::function<void(QString, QString)> m_report;
};

// The picture-in-picture windows of this process: a second top-level window per open, shaped as the platform
// allows (frameless, on top, off the task bar and in the corner on X11; a plain window elsewhere).
class PipWindows : public QObject, public state::PipWindowHost
{
    Q_OBJECT
public:
    PipWindows(QQmlEngine *engine, state::ViewerState *viewer, QObject *parent = nullptr);
    ~PipWindows() override;

    QCoro::Task<std::optional<quint64>> createWindow(QString args) override;
    bool closeWindow(quint64 handle, QString *error) override;

    QQuickView *window(quint64 handle) const;
    PipSession *session(quint64 handle) const;

private:
    struct Entry
    {
        std::unique_ptr<QQuickView> view;
        PipSession *session = nullptr;
    };
    QPointer<QQmlEngine> m_engine;
    QPointer<state::ViewerState> m_viewer;
    std::unordered_map<quint64, Entry> m_windows;
    quint64 m_next = 1;
};

} // namespace viewer
