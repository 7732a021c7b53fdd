/*
 * Opens one socket to an origin, either through the system proxy or by resolving the host and
 * starting one socket per address in turn until one connects. start() arms the overall limit timer
 * and picks the path, and startNextAttempt() adds sockets to m_attempts, paced by the attempt
 * timer or by a failure. The first socket to connect becomes m_winner and the others are aborted;
 * for HTTPS the winner is handshaken before connected() fires. m_done makes fail(),
 * onAttemptConnected() and onEncrypted() one-shot, so a race emits at most one of connected() and
 * failed().
 */
#include "ConnectionRace.h"

#include "TlsSettings.h"

#include <QHostInfo>
#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace talvo {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive)) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The system's proxy for the origin, when it names one that can carry a plain TCP connection.
std::optional<QNetworkProxy> systemProxyFor(const QString& scheme, const QString& host, quint16 port)
{
    if (isLoopbackHost(host)) {
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty()) {
        return std::nullopt;
    }
    // Only the first proxy the system lists is considered; any type other than HTTP or SOCKS 5,
    // NoProxy included, gives nullopt and the race connects directly.
    const QNetworkProxy& proxy = proxies.first();
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy) {
        return proxy;
    }
    return std::nullopt;
}

} // namespace

ConnectionRace::ConnectionRace(QString scheme, QString host, quint16 port, QByteArray tlsSession, QObject* parent)
    : QObject(parent), m_scheme(scheme.toLower()), m_host(std::move(host)), m_port(port),
      m_tlsSession(std::move(tlsSession))
{
    m_attemptTimer.setSingleShot(true);
    connect(&m_attemptTimer, &QTimer::timeout, this, &ConnectionRace::startNextAttempt);
    m_limitTimer.setSingleShot(true);
    connect(&m_limitTimer, &QTimer::timeout, this, [this] {
        // A lookup still pending when the limit runs out is aborted first, so its callback never
        // reaches the failed race.
        if (m_lookupId != -1) {
            QHostInfo::abortHostLookup(m_lookupId);
            m_lookupId = -1;
        }
        fail(QStringLiteral("Connection to %1 timed out").arg(m_host));
    });
}

// Tears down what the race still owns: a pending lookup, unfinished attempts and a winner not
// taken over; takeSocket() nulls m_winner, so a taken socket is left alone here.
ConnectionRace::~ConnectionRace()
{
    if (m_lookupId != -1) {
        QHostInfo::abortHostLookup(m_lookupId);
    }
    dropAttempts(nullptr);
    if (m_winner) {
        m_winner->disconnect(this);
        m_winner->abort();
        m_winner->deleteLater();
    }
}

// Splits by "same family as the first address" versus every other, keeping order within each
// group, then alternates; [A6, B6, C4], with A6 and B6 IPv6 and C4 IPv4, gives [A6, C4, B6].
QList<QHostAddress> ConnectionRace::interleaved(const QList<QHostAddress>& addresses)
{
    if (addresses.isEmpty()) {
        return {};
    }
    const auto firstFamily = addresses.first().protocol();
    QList<QHostAddress> first;
    QList<QHostAddress> second;
    for (const QHostAddress& address : addresses) {
        (address.protocol() == firstFamily ? first : second).append(address);
    }
    QList<QHostAddress> ordered;
    for (qsizetype i = 0; i < qMax(first.size(), second.size()); ++i) {
        if (i < first.size()) {
            ordered.append(first[i]);
        }
        if (i < second.size()) {
            ordered.append(second[i]);
        }
    }
    return ordered;
}

QAbstractSocket* ConnectionRace::newSocket()
{
#if QT_CONFIG(ssl)
    // Session persistence stays on so onEncrypted() can read a ticket for the next race, and
    // peerVerifyName makes the certificate check use the host's name even when the socket connects
    // to a bare address.
    if (m_scheme == QLatin1String("https")) {
        auto* tls = new QSslSocket;
        QSslConfiguration configuration =
            TlsSettings::configuration().value_or(QSslConfiguration::defaultConfiguration());
        configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        if (!m_tlsSession.isEmpty()) {
            configuration.setSessionTicket(m_tlsSession);
        }
        tls->setSslConfiguration(configuration);
        tls->setPeerVerifyName(m_host);
        return tls;
    }
#endif
    return new QTcpSocket;
}

void ConnectionRace::start()
{
    // The limit covers the lookup, every attempt and the TLS handshake; only a finished plain
    // connection, onEncrypted() or fail() stops it.
    m_limitTimer.start(m_timeLimit);
#if !QT_CONFIG(ssl)
    if (m_scheme == QLatin1String("https")) {
        // Queued, so failed() never fires from within start() itself.
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("TLS is not available")); }, Qt::QueuedConnection);
        return;
    }
#endif
    // Through a proxy there is a single attempt given the host name, so the proxy resolves it;
    // m_addresses stays empty, so when that attempt fails onAttemptFailed() finds nothing left and
    // fails the race.
    if (const std::optional<QNetworkProxy> proxy = systemProxyFor(m_scheme, m_host, m_port)) {
        QAbstractSocket* socket = newSocket();
        socket->setProxy(*proxy);
        m_attempts.append(socket);
        connect(socket, &QAbstractSocket::connected, this, [this, socket] { onAttemptConnected(socket); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { onAttemptFailed(socket); });
        socket->connectToHost(m_host, m_port);
        return;
    }
    // A host that is already an address skips the resolver.
    const QHostAddress literal(m_host);
    if (!literal.isNull()) {
        start({literal});
        return;
    }
    m_lookupId = QHostInfo::lookupHost(m_host, this, [this](const QHostInfo& info) {
        // Cleared first so neither the limit timer nor the destructor aborts a lookup that has
        // already answered.
        m_lookupId = -1;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            fail(info.errorString().isEmpty() ? QStringLiteral("Host %1 not found").arg(m_host) : info.errorString());
            return;
        }
        start(info.addresses());
    });
}

void ConnectionRace::start(const QList<QHostAddress>& addresses)
{
    // Arms the limit only when this overload is called directly; through start() it is already
    // running, and a settled race is not revived.
    if (!m_limitTimer.isActive() && !m_done) {
        m_limitTimer.start(m_timeLimit);
    }
    m_addresses = interleaved(addresses);
    m_next = 0;
    if (m_addresses.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("Host %1 not found").arg(m_host)); }, Qt::QueuedConnection);
        return;
    }
    startNextAttempt();
}

void ConnectionRace::startNextAttempt()
{
    if (m_done || m_winner || m_next >= m_addresses.size()) {
        return;
    }
    const QHostAddress address = m_addresses[m_next++];
    QAbstractSocket* socket = newSocket();
    // Only the race decides where this connection goes.
    socket->setProxy(QNetworkProxy::NoProxy);
    m_attempts.append(socket);
    connect(socket, &QAbstractSocket::connected, this, [this, socket] { onAttemptConnected(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { onAttemptFailed(socket); });
    // The timer is armed only while another address remains, so the last attempt runs until the
    // limit. With addresses A, B and C, if A fails after 40 ms, onAttemptFailed() starts B at once
    // and restarts the timer, so C starts at 290 ms unless B fails sooner.
    if (m_next < m_addresses.size()) {
        m_attemptTimer.start(attemptDelay);
    }
    socket->connectToHost(address, m_port);
}

void ConnectionRace::onAttemptConnected(QAbstractSocket* socket)
{
    if (m_done || m_winner) {
        return;
    }
    // Stopping the timer and dropping the other sockets keeps later addresses from starting. The
    // winner's connections to the race are cut, and TLS gets handlers of its own; m_done stays
    // false until the handshake ends, so the limit timer still covers it.
    m_attemptTimer.stop();
    m_winner = socket;
    m_attempts.removeAll(socket);
    dropAttempts(nullptr);
    socket->disconnect(this);
#if QT_CONFIG(ssl)
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        connect(tls, &QSslSocket::encrypted, this, &ConnectionRace::onEncrypted);
        connect(tls, &QAbstractSocket::errorOccurred, this, [this, tls] { fail(messageOf(tls)); });
        tls->startClientEncryption();
        return;
    }
#endif
    m_done = true;
    m_limitTimer.stop();
    emit connected();
}

void ConnectionRace::onEncrypted()
{
    if (m_done || !m_winner) {
        return;
    }
#if QT_CONFIG(ssl)
    // Keeps the new session ticket for tlsSession(); cutting the connections afterwards leaves
    // later socket errors to the new owner alone.
    if (auto* tls = qobject_cast<QSslSocket*>(m_winner.data())) {
        m_tlsSession = tls->sslConfiguration().sessionTicket();
    }
#endif
    m_winner->disconnect(this);
    m_done = true;
    m_limitTimer.stop();
    emit connected();
}

void ConnectionRace::onAttemptFailed(QAbstractSocket* socket)
{
    if (m_done || m_winner || !m_attempts.contains(socket)) {
        return;
    }
    m_lastError = messageOf(socket);
    m_attempts.removeAll(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // A proxy's refusal is final: there is no other way to the host.
    if (socket->error() == QAbstractSocket::ProxyAuthenticationRequiredError) {
        fail(m_lastError);
        return;
    }
    // A failure starts the next address at once; the race fails only when no address is left and
    // no other attempt is still pending, with the last error as its message.
    if (m_next < m_addresses.size()) {
        startNextAttempt();
    } else if (m_attempts.isEmpty()) {
        fail(m_lastError);
    }
}

void ConnectionRace::fail(const QString& message)
{
    // m_done makes this a no-op once the race has settled. Every socket, including a winner
    // mid-handshake, is released before failed() is emitted, so a listener finds nothing left to
    // take.
    if (m_done) {
        return;
    }
    m_done = true;
    m_attemptTimer.stop();
    m_limitTimer.stop();
    dropAttempts(nullptr);
    if (m_winner) {
        QAbstractSocket* winner = m_winner;
        m_winner = nullptr;
        winner->disconnect(this);
        winner->abort();
        winner->deleteLater();
    }
    emit failed(message);
}

void ConnectionRace::dropAttempts(QAbstractSocket* except)
{
    // Swapping the list out leaves the member empty while sockets are released; each is
    // disconnected before abort(), so errors it raises never reach onAttemptFailed(), and
    // deleteLater() keeps it alive while its own signal may still be on the stack.
    const QList<QAbstractSocket*> attempts = std::exchange(m_attempts, {});
    for (QAbstractSocket* socket : attempts) {
        if (socket == except) {
            m_attempts.append(socket);
            continue;
        }
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QString ConnectionRace::messageOf(QAbstractSocket* socket)
{
    // A proxy asking for credentials gets the fixed message; any other error keeps Qt's text.
    switch (socket->error()) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return proxyAuthenticationMessage;
    default:
        return socket->errorString();
    }
}

QAbstractSocket* ConnectionRace::takeSocket()
{
    // Once taken, m_winner is null, so a second call returns null.
    QAbstractSocket* socket = m_winner;
    m_winner = nullptr;
    if (socket) {
        socket->disconnect(this);
    }
    return socket;
}

} // namespace talvo
