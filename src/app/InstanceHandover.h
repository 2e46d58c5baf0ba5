#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// The owner of a data folder listens on a per-folder local socket (a path in the user's own runtime
// folder, removed when the owner ends); a second start of the app on that folder asks it to show its
// window, with the link it was started with (a link clicked in a browser starts the app through the
// desktop's scheme handler), instead of running a second writer.
class InstanceHandover : public QObject
{
    Q_OBJECT

public:
    explicit InstanceHandover(QString name, QObject *parent = nullptr);

    // A handed link longer than this is cut off: no link of ours comes near it.
    static constexpr int kMaxLink = 2048;

    // The owner's side: calls show whenever a later start asks, with its link or an empty text. False when
    // the socket cannot listen (the app still runs; later starts then stop with a message instead).
    bool listen(std::function<void(const QString &link)> show);

    // The later start's side, before its event loop runs: true once the owner took the request.
    static bool askOwnerToShow(const QString &name, const QString &link = {}, int timeoutMs = 2000);

    // The one line a later start sends, and the link the owner reads from a line (none: no request of ours).
    static QByteArray requestFor(const QString &link);
    static std::optional<QString> linkOfRequest(const QByteArray &line);

private:
    QString m_name;
    QLocalServer m_server;
    std::function<void(const QString &)> m_show;
};

} // namespace app
