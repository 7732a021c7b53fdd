/*
 * Runs a scriptable HTTP/1.1 server on the loopback interface. onNewConnection() gives each
 * accepted socket a byte buffer in m_buffers. onReadyRead() cuts complete requests out of that
 * buffer, and handle() records each one, picks its answer through answerFor() (one-shot queue
 * first, then routes, else a 404) and writes it at once, after a delay, in two halves, as raw
 * bytes, or not at all. m_pending counts answers started but not finished; finishAnswer() lowers
 * it and emits answered(), and waitForAnswers() polls it together with unsent socket bytes. A
 * socket that has left m_buffers is no longer served.
 */
#include "LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace talvo::test {

namespace {
// Statuses not listed get a generic phrase, e.g. 418 gives "HTTP/1.1 418 Status".
QByteArray standardReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// "*" matches anything; the path is compared without the query, so a script for "/a" matches
// "/a?x=1".
bool matches(const QByteArray& method, const QByteArray& path, const RecordedRequest& request)
{
    return (method == "*" || method == request.method) && (path == "*" || path == request.path());
}

// Splits the body into 64 KiB chunks, each prefixed by its size in hex. For example, a 70000-byte
// body becomes "10000" with 65536 bytes, then "1170" with 4464 bytes, then the closing "0" chunk.
// An empty body gives only the closing chunk.
QByteArray chunkedEncoding(const QByteArray& body)
{
    constexpr qsizetype chunkSize = 64 * 1024;
    QByteArray encoded;
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray chunk = body.mid(at, chunkSize);
        encoded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return encoded + "0\r\n\r\n";
}
} // namespace

ScriptedAnswer ScriptedAnswer::json(int status, const QByteArray& body)
{
    ScriptedAnswer answer;
    answer.status = status;
    // Only Content-Type is scripted here; writeAnswer() adds Content-Length when it writes.
    answer.headers = {{"Content-Type", "application/json"}};
    answer.body = body;
    return answer;
}

ScriptedAnswer ScriptedAnswer::closeWithoutAnswer()
{
    ScriptedAnswer answer;
    answer.kind = Kind::CloseWithoutAnswer;
    return answer;
}

ScriptedAnswer ScriptedAnswer::raw(const QByteArray& bytes, End end)
{
    ScriptedAnswer answer;
    answer.kind = Kind::Raw;
    // For a Raw answer, body holds the whole response, status line included.
    answer.body = bytes;
    answer.rawEnd = end;
    return answer;
}

ScriptedAnswer ScriptedAnswer::neverAnswer()
{
    ScriptedAnswer answer;
    answer.kind = Kind::NeverAnswer;
    return answer;
}

QByteArray RecordedRequest::path() const
{
    // Cuts at the first '?', e.g. "/orders?page=2" gives "/orders".
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port; if listening fails, the test process stops at once.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("loopback server cannot listen: %s", qPrintable(m_server.errorString()));
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Sockets are detached from this object before they go, so none of their handlers runs on a
    // destroyed server.
    dropConnections();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LoopbackHttpServer::route(const QByteArray& method, const QByteArray& path, const ScriptedAnswer& answer)
{
    // Replacement needs an exact method and path, and answerFor() takes the first matching route
    // in list order. So after route("*", "*") and then route("GET", "/a"), GET /a still gets the
    // wildcard answer, because the wildcard comes earlier in the list.
    m_routes.removeIf([&](const Script& s) { return s.method == method && s.path == path; });
    m_routes.append({method, path, answer});
}

void LoopbackHttpServer::enqueue(const QByteArray& method, const QByteArray& path, const ScriptedAnswer& answer)
{
    m_queue.append({method, path, answer});
}

void LoopbackHttpServer::clearScripts()
{
    m_routes.clear();
    m_queue.clear();
}

void LoopbackHttpServer::dropConnections()
{
    // The keys are copied and the map emptied first, so onReadyRead() ignores these sockets and
    // waitForAnswers() stops counting their unsent bytes.
    const auto sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackHttpServer::onNewConnection()
{
    // One newConnection signal can stand for several connections, so all pending ones are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket)) {
        return;
    }
    // This reference into the hash dangles once handle() removes the socket, which is why the loop
    // checks for the socket again after each request.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // Several pipelined requests in one read are handled in turn; an incomplete header block
        // waits for the next readyRead.
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        // Lines are split on '\n' and trimmed, which also drops the '\r'; e.g. "GET /a?b=1
        // HTTP/1.1" gives method GET and target /a?b=1.
        const QList<QByteArray> startLine = lines.value(0).trimmed().split(' ');
        request.method = startLine.value(0);
        request.target = startLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            // Lines without a colon, or that start with one, are skipped.
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
                contentLength = value.toLongLong();
            }
        }
        // With no Content-Length the body is empty. For example, if the blank line starts at index
        // 60 and Content-Length is 10, the request needs 74 bytes, and fewer waits for more data.
        const qsizetype total = headerEnd + 4 + contentLength;
        if (buffer.size() < total) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, contentLength);
        // Only this request's bytes are dropped, so whatever follows them begins the next request.
        buffer.remove(0, total);
        handle(socket, request);
        if (!m_buffers.contains(socket)) {
            return;
        }
    }
}

ScriptedAnswer LoopbackHttpServer::answerFor(const RecordedRequest& request)
{
    // The oldest matching queued answer is removed and used; routes are never used up.
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (matches(m_queue[i].method, m_queue[i].path, request)) {
            return m_queue.takeAt(i).answer;
        }
    }
    for (const Script& script : m_routes) {
        if (matches(script.method, script.path, request)) {
            return script.answer;
        }
    }
    return ScriptedAnswer::json(404, R"({"message":"not scripted"})");
}

void LoopbackHttpServer::handle(QTcpSocket* socket, const RecordedRequest& request)
{
    m_requests.append(request);
    const ScriptedAnswer answer = answerFor(request);
    // A held answer is never counted, so waitForAnswers() does not wait on it. Each other kind
    // reaches finishAnswer() exactly once.
    if (answer.kind != ScriptedAnswer::Kind::NeverAnswer) {
        ++m_pending;
    }
    // Emitted after the answer is counted but before any byte is written.
    emit requestReceived(request);
    switch (answer.kind) {
    case ScriptedAnswer::Kind::NeverAnswer:
        return;
    case ScriptedAnswer::Kind::CloseWithoutAnswer:
        // Removed from m_buffers first, so the parsing loop in onReadyRead() stops for this
        // socket.
        m_buffers.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        finishAnswer(request);
        return;
    case ScriptedAnswer::Kind::Raw:
        socket->write(answer.body);
        socket->flush();
        finishAnswer(request);
        // The raw answer counts as finished once it is written. The scripted ending comes 50 ms
        // later and is skipped if the socket is already gone.
        if (answer.rawEnd != ScriptedAnswer::End::keepOpen) {
            // A moment later, so that the bytes arrive before the end does.
            const QPointer<QTcpSocket> guarded(socket);
            const ScriptedAnswer::End end = answer.rawEnd;
            QTimer::singleShot(50, this, [this, guarded, end] {
                if (guarded) {
                    endConnection(guarded, end);
                }
            });
        }
        return;
    case ScriptedAnswer::Kind::Answer:
        break;
    }
    // A delayed write then finds a deleted socket as null instead of dangling.
    QPointer<QTcpSocket> guarded(socket);
    if (answer.delayBeforeHeadersMs > 0) {
        QTimer::singleShot(answer.delayBeforeHeadersMs, this,
                           [this, guarded, answer, request] { writeAnswer(guarded, answer, request); });
    } else {
        writeAnswer(guarded, answer, request);
    }
}

void LoopbackHttpServer::endConnection(QTcpSocket* socket, ScriptedAnswer::End end)
{
    m_buffers.remove(socket);
    socket->disconnect(this);
#ifdef Q_OS_UNIX
    // A zero linger time makes the close send a reset; on other systems close and reset both end
    // through abort() alone.
    if (end == ScriptedAnswer::End::reset) {
        // No lingering: closing then sends a reset instead of an orderly end.
        const linger immediate{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    }
#else
    Q_UNUSED(end);
#endif
    socket->abort();
    socket->deleteLater();
}

bool LoopbackHttpServer::waitForAnswers(int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, so delayed timers and socket writes can
    // progress.
    const bool written = QTest::qWaitFor(
        [this] {
            if (m_pending > 0) {
                return false;
            }
            for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it) {
                if (it.key()->bytesToWrite() > 0) {
                    return false;
                }
            }
            return true;
        },
        timeoutMs);
    if (written) {
        // The settle pause runs only on success; a timeout returns false at once.
        QTest::qWait(clientSettleMs);
    }
    return written;
}

void LoopbackHttpServer::finishAnswer(const RecordedRequest& request)
{
    --m_pending;
    emit answered(request);
}

void LoopbackHttpServer::writeAnswer(QPointer<QTcpSocket> socket, const ScriptedAnswer& answer,
                                     const RecordedRequest& request)
{
    // A socket that is gone or disconnected still finishes the answer, as answered() promises,
    // without writing anything.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        finishAnswer(request);
        return;
    }
    // E.g. status 201 with no reason gives "HTTP/1.1 201 Created".
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                      (answer.reason.isEmpty() ? standardReason(answer.status) : answer.reason) + "\r\n";
    for (const auto& [name, value] : answer.headers) {
        head += name + ": " + value + "\r\n";
    }
    const bool chunked = headerValue(answer.headers, "transfer-encoding").compare("chunked", Qt::CaseInsensitive) == 0;
    const QByteArray body = chunked ? chunkedEncoding(answer.body) : answer.body;
    // A chunked answer gets no Content-Length, and its header block just ends; otherwise the
    // length of the body follows the scripted headers.
    head += chunked ? QByteArray("\r\n") : "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    // Bodies under 2 bytes cannot be split into two non-empty halves, so they go out in one write.
    if (answer.delayInsideBodyMs <= 0 || body.size() < 2) {
        socket->write(head + body);
        finishAnswer(request);
        return;
    }
    // E.g. an 11-byte body sends 5 bytes with the head and 6 after the pause; a chunked body is
    // split after encoding.
    const qsizetype half = body.size() / 2;
    socket->write(head + body.left(half));
    socket->flush();
    const QByteArray rest = body.mid(half);
    // finishAnswer() runs even when the socket has gone during the pause, so m_pending still
    // falls.
    QTimer::singleShot(answer.delayInsideBodyMs, this, [this, socket, rest, request] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(rest);
        }
        finishAnswer(request);
    });
}

} // namespace talvo::test
