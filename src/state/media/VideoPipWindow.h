#pragma once

#include "state/media/VideoPipProtocol.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>

namespace state {

// The window facility the picture-in-picture controller drives: windows of this process made from an argument
// text, each told to close by its handle.
class PipWindowHost
{
public:
    virtual ~PipWindowHost() = default;
    // Creates and shows a window for the arguments; its handle, or none when it cannot.
    virtual QCoro::Task<std::optional<quint64>> createWindow(QString args) = 0;
    // Sends "window_close" to the window; false (with the reason) when it is gone or refuses.
    virtual bool closeWindow(quint64 handle, QString *error) = 0;
};

// The main window's side of the separate picture-in-picture window: at most one window at a time, opens run
// one after another, and the window's "expand" and "closed" reports come back through handleMessage.
class VideoPipWindow : public QObject
{
    Q_OBJECT
public:
    using Report = std::function<void(const PipSnapshot &)>;

    explicit VideoPipWindow(QObject *parent = nullptr);
    ~VideoPipWindow() override;

    void setHost(PipWindowHost *host) { m_host = host; }
    PipWindowHost *host() const { return m_host; }

    void open(QString src, qint64 width, qint64 height, std::chrono::milliseconds position, bool playing, double rate,
        double volume, Report onExpand, Report onClosed);
    // A message on the "talvik_pip" channel; methods other than "expand" and "closed" are ignored.
    void handleMessage(const QString &method, const std::optional<QString> &argument);

    std::optional<quint64> current() const { return m_controller; }
    bool handlerReady() const { return m_handlerReady; }
    bool opening() const { return m_running; }

signals:
    // A queued open finished (with or without a window).
    void opened();

private:
    QCoro::Task<> drain();
    void doClose();

    PipWindowHost *m_host = nullptr;
    std::optional<quint64> m_controller;
    bool m_handlerReady = false;
    Report m_onExpand;
    Report m_onClosed;
    std::deque<QString> m_pending;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace state
