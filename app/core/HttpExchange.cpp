#include "HttpExchange.h"

#include "SignalWait.h"
#include "TlsSettings.h"
#include "TransportErrors.h"

#include <QTcpSocket>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace talvo {

namespace {

int effectivePort(const QUrl& url)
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
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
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

} // namespace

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
    m_parser = std::make_unique<HttpResponseParser>(m_method == "HEAD");
    const quint16 port = quint16(effectivePort(url));
    QAbstractSocket* socket = nullptr;
    if (isHttps(url)) {
#if QT_CONFIG(ssl)
        auto* tls = new QSslSocket(this);
        if (const auto configuration = TlsSettings::configuration()) {
            tls->setSslConfiguration(*configuration);
        }
        connect(tls, &QSslSocket::encrypted, this, &HttpExchange::onConnected);
        socket = tls;
#else
        failWith(QStringLiteral("TLS is not available"));
        return;
#endif
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &HttpExchange::onConnected);
    }
    m_socket = socket;
    connect(socket, &QAbstractSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &HttpExchange::onDisconnected);
#if QT_CONFIG(ssl)
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        tls->connectToHostEncrypted(url.host(), port);
        return;
    }
#endif
    socket->connectToHost(url.host(), port);
}

QByteArray HttpExchange::requestBytes() const
{
    QByteArray bytes = m_method + ' ' + targetOf(m_url) + " HTTP/1.1\r\n";
    bytes += "Host: " + hostHeaderOf(m_url) + "\r\n";
    for (const auto& [name, value] : m_request.headers) {
        const bool framing = name.compare("content-length", Qt::CaseInsensitive) == 0 ||
                             name.compare("connection", Qt::CaseInsensitive) == 0 ||
                             name.compare("host", Qt::CaseInsensitive) == 0;
        const bool droppedBodyType = m_body.isEmpty() && m_method != m_request.method.toUpper() &&
                                     name.compare("content-type", Qt::CaseInsensitive) == 0;
        if (!framing && !droppedBodyType) {
            bytes += name + ": " + value + "\r\n";
        }
    }
    if (!m_body.isEmpty() || (m_method != "GET" && m_method != "HEAD")) {
        bytes += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    }
    // One connection per request: a kept-alive connection that the server closes just as a request goes out
    // leaves no way to tell whether the server saw it.
    bytes += "Connection: close\r\n\r\n";
    bytes += m_body;
    return bytes;
}

void HttpExchange::onConnected()
{
    if (m_finished || !m_socket) {
        return;
    }
    m_socket->write(requestBytes());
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
    afterInput();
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
            closeSocket();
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
    m_response.persistentConnection =
        headerValue(m_response.headers, "connection").compare("close", Qt::CaseInsensitive) != 0;
    m_response.request = m_request;
    closeSocket();
    finish();
}

void HttpExchange::failWith(const QString& message)
{
    if (m_finished) {
        return;
    }
    closeSocket();
    m_failure = std::make_exception_ptr(TransportError(message, m_request.url));
    finish();
}

void HttpExchange::closeSocket()
{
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
