#include "HttpExchange.h"

#include "ConnectionPool.h"
#include "SignalWait.h"
#include "SocketProbe.h"
#include "TransportErrors.h"

#include <QAbstractSocket>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>

namespace talvo {

namespace {

int originPort(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && originPort(a) == originPort(b);
}

bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray hostHeaderOf(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() != -1 && url.port() != (isHttps(url) ? 443 : 80)) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

QByteArray targetOf(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    }
    return target;
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// The comma-separated tokens of a header, lower-cased.
QList<QByteArray> tokensOf(const HttpHeaders& headers, QByteArrayView name)
{
    QList<QByteArray> tokens;
    for (const auto& [key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            for (const QByteArray& token : value.toLower().split(',')) {
                if (!token.trimmed().isEmpty()) {
                    tokens.append(token.trimmed());
                }
            }
        }
    }
    return tokens;
}

// The answer lets the connection carry another request.
bool keepsConnection(const HttpResponseParser& parser)
{
    // Framed both ways, the answer may have ended elsewhere for someone in between than it did here.
    if (hasHeader(parser.headers(), "transfer-encoding") && hasHeader(parser.headers(), "content-length")) {
        return false;
    }
    const QList<QByteArray> connection = tokensOf(parser.headers(), "connection");
    if (connection.contains("close")) {
        return false;
    }
    return parser.minorVersion() >= 1 || connection.contains("keep-alive");
}

} // namespace

std::optional<QByteArray> HttpExchange::unsafeHeader(const HttpHeaders& headers)
{
    for (const auto& [name, value] : headers) {
        const bool unsafeValue = value.contains('\r') || value.contains('\n') || value.contains('\0');
        if (!isToken(name) || unsafeValue) {
            return name;
        }
    }
    return std::nullopt;
}

HttpExchange::HttpExchange(HttpRequest request, ExchangeLimits limits, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_method(m_request.method.toUpper())
    , m_url(m_request.url)
    , m_body(m_request.body)
    , m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpExchange::onTimeout);
    if (m_limits.total) {
        m_timer.start(*m_limits.total);
    } else if (m_limits.untilHeaders) {
        m_timer.start(*m_limits.untilHeaders);
    }
    // Started from the event loop, so a caller that starts and then connects to finished() sees every outcome,
    // even one known at once (an address that is no URL of ours).
    QMetaObject::invokeMethod(this, [this] { connectTo(m_url); }, Qt::QueuedConnection);
}

HttpExchange::~HttpExchange()
{
    closeSocket();
}

void HttpExchange::connectTo(const QUrl& url)
{
    if (m_finished) {
        return;
    }
    m_url = url;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failWith(QStringLiteral("Unsupported address"));
        return;
    }
    // A line break in a header would let its text write headers (or a request) of its own; the bearer token
    // comes from a file and from the service.
    if (!isToken(m_method)) {
        failWith(QStringLiteral("Refused request method"));
        return;
    }
    if (const std::optional<QByteArray> unsafe = unsafeHeader(m_request.headers)) {
        failWith(
            isToken(*unsafe)
                ? QStringLiteral("Refused header %1: its value holds CR, LF or NUL").arg(QString::fromLatin1(*unsafe))
                : QStringLiteral("Refused header name with a character not allowed there"));
        return;
    }
    m_parser = std::make_unique<HttpResponseParser>(m_method == "HEAD");
    m_headersSeen = false;
    m_closeNotified = false;
    m_endProbe.reset();
    QPointer<HttpExchange> self(this);
    m_waitingForConnection = true;
    const auto place = m_limits.firstInLine ? ConnectionPool::Place::ahead : ConnectionPool::Place::last;
    m_claim =
        ConnectionPool::instance().acquire(url, place, [self, url](QAbstractSocket* socket, const QString& failure) {
            if (!self || self->m_finished || !self->m_waitingForConnection) {
                if (socket) {
                    ConnectionPool::instance().release(url, socket, ConnectionPool::defaultIdleLimit);
                }
                return;
            }
            self->m_waitingForConnection = false;
            if (!socket) {
                self->failWith(failure);
                return;
            }
            self->adopt(socket);
        });
}

void HttpExchange::adopt(QAbstractSocket* socket)
{
    socket->setParent(this);
    m_socket = socket;
    connect(socket, &QAbstractSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &HttpExchange::onDisconnected);
    m_written = true;
    m_socket->write(requestBytes());
}

QByteArray HttpExchange::requestBytes() const
{
    QByteArray bytes = m_method + ' ' + targetOf(m_url) + " HTTP/1.1\r\n";
    bytes += "Host: " + hostHeaderOf(m_url) + "\r\n";
    for (const auto& [name, value] : m_request.headers) {
        const bool framing = name.compare("content-length", Qt::CaseInsensitive) == 0 ||
                             name.compare("connection", Qt::CaseInsensitive) == 0 ||
                             name.compare("host", Qt::CaseInsensitive) == 0 ||
                             name.compare("accept-encoding", Qt::CaseInsensitive) == 0;
        const bool droppedBodyType = m_body.isEmpty() && m_method != m_request.method.toUpper() &&
                                     name.compare("content-type", Qt::CaseInsensitive) == 0;
        if (!framing && !droppedBodyType) {
            bytes += name + ": " + value + "\r\n";
        }
    }
    if (!m_body.isEmpty() || (m_method != "GET" && m_method != "HEAD")) {
        bytes += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    }
    // The JSON reader takes the body as it comes; nothing here inflates a compressed one.
    bytes += "Accept-Encoding: identity\r\n\r\n";
    bytes += m_body;
    return bytes;
}

void HttpExchange::onReadyRead()
{
    if (m_finished || !m_socket || !m_parser) {
        return;
    }
    m_parser->feed(m_socket->readAll());
    afterInput();
}

void HttpExchange::afterInput()
{
    if (m_parser->hasFailed()) {
        failWith(QStringLiteral("Invalid HTTP answer from %1").arg(m_url.host()));
        return;
    }
    // An announced length beyond the limit is refused before any of the body is read.
    const bool announcedTooLong = m_parser->announcedLength() && *m_parser->announcedLength() > maximumBodyBytes;
    if (announcedTooLong || m_parser->body().size() > maximumBodyBytes) {
        failWith(unreadableBodyMessage);
        return;
    }
    if (m_parser->headersComplete() && !m_headersSeen) {
        m_headersSeen = true;
        if (!checkCodings()) {
            return;
        }
        // Qt reads a reset as the end of the stream; only the socket itself can tell the two apart later.
        if (m_parser->bodyRunsToClose() && m_socket) {
            m_endProbe = std::make_unique<SocketProbe>(m_socket->socketDescriptor());
        }
        if (!m_limits.total) {
            if (m_limits.forBody) {
                m_timer.start(*m_limits.forBody);
            } else {
                m_timer.stop();
            }
        }
    }
    if (m_parser->isComplete()) {
        answerComplete();
    }
}

void HttpExchange::onSocketError()
{
    if (m_finished || !m_socket) {
        return;
    }
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
#if QT_CONFIG(ssl)
        // Qt tells a TLS close_notify from a bare end of the connection only by this text (in the language of
        // Qt's own translations, which tr() looks up the same way).
        if (qobject_cast<QSslSocket*>(m_socket) &&
            m_socket->errorString() == QSslSocket::tr("The TLS/SSL connection has been closed")) {
            m_closeNotified = true;
        }
#endif
        onDisconnected();
        return;
    }
    failWith(m_socket->errorString());
}

void HttpExchange::onDisconnected()
{
    if (m_finished || !m_socket || !m_parser) {
        return;
    }
    // What the server wrote before closing is still to be read.
    m_parser->feed(m_socket->readAll());
    if (!m_parser->isComplete() && !m_parser->hasFailed()) {
        m_parser->finishInput();
    }
    if (m_parser->hasFailed()) {
        failWith(m_parser->headersComplete() ? QStringLiteral("Connection closed before the whole answer arrived")
                                             : QStringLiteral("Connection closed without an answer"));
        return;
    }
    // An answer that runs to the end of the connection is whole only when the connection ended in order.
    if (m_parser->bodyRunsToClose() && m_endProbe && m_endProbe->endedByReset()) {
        failWith(QStringLiteral("Connection reset before the whole answer arrived"));
        return;
    }
    // Over TLS only the peer's close_notify proves that nobody cut the connection short.
    if (m_parser->bodyRunsToClose() && m_parser->isComplete() && isHttps(m_url) && !m_closeNotified) {
        failWith(QStringLiteral("Connection closed without TLS close_notify before the whole answer arrived"));
        return;
    }
    afterInput();
}

bool HttpExchange::checkCodings()
{
    const int status = m_parser->statusCode();
    if (m_method == "HEAD" || status == 204 || status == 304) {
        return true;
    }
    const QList<QByteArray> content = tokensOf(m_parser->headers(), "content-encoding");
    for (const QByteArray& coding : content) {
        if (coding != "identity") {
            failWith(
                QStringLiteral("Answer in an encoding that was not asked for: %1").arg(QString::fromLatin1(coding)));
            return false;
        }
    }
    for (const QByteArray& coding : tokensOf(m_parser->headers(), "transfer-encoding")) {
        if (coding != "chunked") {
            failWith(
                QStringLiteral("Answer in an encoding that was not asked for: %1").arg(QString::fromLatin1(coding)));
            return false;
        }
    }
    return true;
}

void HttpExchange::onTimeout()
{
    if (m_finished) {
        return;
    }
    closeSocket();
    m_failure = std::make_exception_ptr(TimeoutError(m_request.url));
    finish();
}

void HttpExchange::answerComplete()
{
    const int status = m_parser->statusCode();
    const QByteArray location = headerValue(m_parser->headers(), "location");
    if (isFollowedRedirect(status) && !location.isEmpty()) {
        const QUrl target = m_url.resolved(QUrl::fromEncoded(location));
        // Another origin would receive the bearer token: such a redirect, like one too many, is no answer.
        if (!target.isValid() || !sameOrigin(target, m_url) || m_redirects >= maximumRedirects) {
            failWith(QStringLiteral("Redirect refused: %1").arg(target.toString()));
            return;
        }
        {
            ++m_redirects;
            handBackSocket();
            if (status == 303 || ((status == 301 || status == 302) && m_method == "POST")) {
                if (m_method != "HEAD") {
                    m_method = "GET";
                }
                m_body.clear();
            }
            m_headersSeen = false;
            if (!m_limits.total && m_limits.untilHeaders) {
                m_timer.start(*m_limits.untilHeaders);
            }
            connectTo(target);
            return;
        }
    }
    m_response.statusCode = status;
    m_response.reasonPhrase = m_parser->reasonPhrase();
    m_response.headers = m_parser->headers();
    m_response.body = m_parser->takeBody();
    m_response.isRedirect = status >= 300 && status < 400 && !location.isEmpty();
    m_response.persistentConnection = keepsConnection(*m_parser);
    m_response.request = m_request;
    handBackSocket();
    finish();
}

void HttpExchange::failWith(const QString& message)
{
    if (m_finished) {
        return;
    }
    closeSocket();
    m_failure = std::make_exception_ptr(TransportError(
        message, m_request.url, m_written ? TransportError::Delivery::maybeSent : TransportError::Delivery::notSent));
    finish();
}

void HttpExchange::handBackSocket()
{
    if (!m_socket || !m_parser || !m_parser->endsCleanly() || !keepsConnection(*m_parser) || !requestWrittenWhole()) {
        closeSocket();
        return;
    }
    QAbstractSocket* socket = m_socket;
    m_socket = nullptr;
    m_endProbe.reset();
    socket->disconnect(this);
    ConnectionPool::instance().release(m_url, socket, ConnectionPool::idleLimitFor(m_parser->headers()));
}

bool HttpExchange::requestWrittenWhole() const
{
    // A server may answer before it has read the whole request (a refusal of a large body). The rest of it,
    // still in our buffer, would go out ahead of the next request on this connection, and a server that reads
    // it as a request of its own would answer that next request with the answer to it.
    if (m_socket->bytesToWrite() > 0) {
        return false;
    }
#if QT_CONFIG(ssl)
    if (auto* tls = qobject_cast<QSslSocket*>(m_socket.data()); tls && tls->encryptedBytesToWrite() > 0) {
        return false;
    }
#endif
    return true;
}

void HttpExchange::closeSocket()
{
    m_endProbe.reset();
    if (m_waitingForConnection) {
        m_waitingForConnection = false;
        ConnectionPool::instance().cancel(m_claim);
    }
    if (!m_socket) {
        return;
    }
    QAbstractSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    // The socket may be the sender of the signal being handled; without a parent, an exchange deleted right
    // away does not take it along.
    socket->setParent(nullptr);
    socket->deleteLater();
}

void HttpExchange::finish()
{
    m_finished = true;
    m_timer.stop();
    m_parser.reset();
    emit finished();
}

HttpResponse HttpExchange::takeResult() const
{
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return m_response;
}

QCoro::Task<HttpResponse> HttpExchange::result()
{
    if (!m_finished) {
        co_await nextSignal(this, &HttpExchange::finished);
    }
    co_return takeResult();
}

} // namespace talvo
