#include "SocketProbe.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace talvo {

SocketProbe::Liveness SocketProbe::liveness(qintptr descriptor)
{
    if (descriptor < 0) {
        return Liveness::closed;
    }
    char byte = 0;
#ifdef Q_OS_WIN
    // Qt's sockets are non-blocking, so a peek returns at once.
    const int result = ::recv(SOCKET(descriptor), &byte, 1, MSG_PEEK);
    if (result == SOCKET_ERROR) {
        return WSAGetLastError() == WSAEWOULDBLOCK ? Liveness::open : Liveness::closed;
    }
#else
    ssize_t result = 0;
    do {
        result = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK ? Liveness::open : Liveness::closed;
    }
#endif
    return result == 0 ? Liveness::closed : Liveness::unexpectedBytes;
}

SocketProbe::SocketProbe(qintptr descriptor)
{
#ifndef Q_OS_WIN
    if (descriptor >= 0) {
        m_handle = ::dup(int(descriptor));
    }
#else
    Q_UNUSED(descriptor);
#endif
}

SocketProbe::~SocketProbe()
{
#ifndef Q_OS_WIN
    if (m_handle >= 0) {
        ::close(int(m_handle));
    }
#endif
}

bool SocketProbe::endedByReset() const
{
#if defined(Q_OS_LINUX)
    if (m_handle < 0) {
        return false;
    }
    // After an orderly close by the peer the socket waits for our own close; a reset has ended it outright.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(m_handle), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return false;
    }
    return info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}

} // namespace talvo
