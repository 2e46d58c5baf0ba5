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

namespace detail {

inline int bindLoopback(int port, bool reuse)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (reuse)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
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

} // namespace detail

// Binds the loopback port without listening, past the connections a stopped program left in TIME_WAIT, so
// that nothing else takes it while its program is down; the descriptor (closed by the caller), or -1.
inline int holdPort(int port)
{
    return detail::bindLoopback(port, true);
}

struct HeldPort
{
    int port = 0; // 0: none found, the program picks one
    int fd = -1; // bound, never listening; closed by the caller when its program is gone for good
};

// A free loopback TCP port below the kernel's range for outgoing connections, held for as long as the caller
// keeps the descriptor: bound with address reuse and never listening, so its program (binding with address
// reuse too, as gRPC, the media server and Node.js do) listens on it beside the hold, and starts there again
// after a stop, while no other test's pick and no outgoing connection can take it meanwhile. (The kernel's own
// free port is one of the outgoing range: a service started again on it could find a connection of the tests
// beside this one holding it.)
inline HeldPort holdQuietPort()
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
        return {};
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = QRandomGenerator::global()->bounded(low, high);
        // Taken without reuse first: that bind fails on any port another test holds, with reuse or not.
        const int probe = detail::bindLoopback(port, false);
        if (probe < 0)
            continue;
        ::close(probe);
        if (const int fd = detail::bindLoopback(port, true); fd >= 0)
            return {port, fd};
    }
    return {};
}

} // namespace testsupport
