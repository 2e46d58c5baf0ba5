#include "app/InstanceHandover.h"

#include <QLocalSocket>
#include <QPointer>

namespace app {

namespace {

// "show", then a space and the link on the same line when there is one.
constexpr char kShow[] = "show";

} // namespace

std::optional<QString> InstanceHandover::linkOfRequest(const QByteArray &request)
{
    const QByteArray line = request.trimmed();
    if (line != kShow && !line.startsWith(QByteArray(kShow) + ' '))
        return std::nullopt;
    return QString::fromUtf8(line.mid(int(sizeof kShow))).trimmed().left(kMaxLink);
}

QByteArray InstanceHandover::requestFor(const QString &link)
{
    QString line = link.left(kMaxLink);
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    return line.trimmed().isEmpty() ? QByteArray(kShow) + '\n' : QByteArray(kShow) + ' ' + line.toUtf8() + '\n';
}

InstanceHandover::InstanceHandover(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{ }

bool InstanceHandover::listen(std::function<void(const QString &)> show)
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
                // One line; a socket that sends more than a request could hold is dropped.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxLink * 4 + 16)
                        socket->abort();
                    return;
                }
                const std::optional<QString> link = linkOfRequest(socket->readLine(kMaxLink * 4 + 16));
                if (!link)
                    return;
                socket->write("ok\n");
                socket->flush();
                if (m_show)
                    m_show(*link);
            });
        }
    });
    return m_server.listen(m_name);
}

bool InstanceHandover::askOwnerToShow(const QString &name, const QString &link, int timeoutMs)
{
    // No event loop runs yet in a start that is about to stop, so the short blocking waits are fine here.
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(requestFor(link));
    if (!socket.waitForBytesWritten(timeoutMs) || !socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readAll().startsWith("ok");
}

} // namespace app
