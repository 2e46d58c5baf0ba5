#include "InstanceHandover.h"

#include <QLocalSocket>

namespace runner {

namespace {
constexpr char kShowRequest[] = "show\n";
}

InstanceHandover::InstanceHandover(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{ }

bool InstanceHandover::listen(std::function<void()> show)
{
    m_show = std::move(show);
    if (m_name.isEmpty())
        return false;
    // Only the folder's lock holder gets here, so a socket left by a crashed owner can go.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().startsWith("show"))
                    return;
                socket->write("ok\n");
                socket->flush();
                if (m_show)
                    m_show();
            });
        }
    });
    return m_server.listen(m_name);
}

bool InstanceHandover::askOwnerToShow(const QString &name, int timeoutMs)
{
    // No event loop runs yet in a start that is about to stop, so the short blocking waits are fine here.
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs) || !socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readAll().startsWith("ok");
}

} // namespace runner
