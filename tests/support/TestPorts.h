#pragma once

// Loopback ports for the services the tests start, stop and start again. Header-only, as the room service's
// stand-in that uses it.
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// Binds the loopback port without listening, so that nothing else takes it while its program is down; the
// descriptor (closed by the caller), or -1.
inline int holdPort(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); // past the connections left in TIME_WAIT
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A free loopback TCP port below the kernel's range for outgoing connections, or 0 when that range leaves no
// room below it (the program then picks one). The tests running beside this one connect out from ports of that
// range all the time, and a service started again on a port from it can find one of them holding it.
inline int quietPort()
{
    int high = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int low = QString::fromLatin1(range.readAll()).simplified().section(u' ', 0, 0).toInt(&ok);
        if (ok)
            high = low;
    }
    const int low = std::max(10000, high - 15000);
    if (high - low < 1000)
        return 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = QRandomGenerator::global()->bounded(low, high);
        if (const int fd = holdPort(port); fd >= 0) {
            ::close(fd);
            return port;
        }
    }
    return 0;
}

} // namespace testsupport
