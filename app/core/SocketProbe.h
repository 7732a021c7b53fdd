#pragma once

#include <QtGlobal>

namespace talvo {

// What the operating system knows about a connected socket that Qt does not tell: whether a kept-alive
// connection is still open, and whether a connection ended by a reset rather than an orderly close (Qt reads
// both as the end of the stream).
class SocketProbe
{
public:
    enum class Liveness { open, closed, unexpectedBytes };

    // Looks without reading: closed when the peer has ended the connection or it failed, unexpectedBytes when
    // the peer sent something nobody asked for.
    static Liveness liveness(qintptr descriptor);

    // Keeps a second handle on the socket so that its end can still be inspected after Qt has closed it.
    explicit SocketProbe(qintptr descriptor);
    ~SocketProbe();
    SocketProbe(const SocketProbe&) = delete;
    SocketProbe& operator=(const SocketProbe&) = delete;

    // True when the connection is known to have ended by a reset; false after an orderly close, and where the
    // platform cannot tell.
    bool endedByReset() const;

private:
    qintptr m_handle = -1;
};

} // namespace talvo
