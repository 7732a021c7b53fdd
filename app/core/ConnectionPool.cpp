/*
 * Keeps client connections for reuse per origin, where an origin is scheme, host, port and TLS
 * trust generation. acquire hands over a usable idle connection at once; otherwise the request
 * queues as a waiter, and pump starts connection races while live plus racing connections stay
 * under maximumPerOrigin. A race's socket goes to the oldest waiter, or is parked when none wait.
 * Released sockets go straight to the oldest waiter or are parked with watches that drop them on
 * any server activity. A single-shot timer closes parked sockets at their deadlines, and each
 * origin keeps its latest TLS session for new races to resume.
 */
#include "ConnectionPool.h"

#include "ConnectionRace.h"
#include "SocketProbe.h"
#include "TlsSettings.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QRegularExpression>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <utility>

namespace talvo {

namespace {

// The key of the origin (and trust) a connection was made for.
constexpr char originProperty[] = "talvoPoolOrigin";

// Uses the URL's own port when it has one; otherwise 443 for https in any letter case and 80 for
// every other scheme.
quint16 effectivePort(const QUrl& url)
{
    return quint16(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

} // namespace

// The sweep timer fires once; scheduleSweep rearms it for the earliest idle deadline after every
// change.
ConnectionPool::ConnectionPool(QObject* parent) : QObject(parent)
{
    m_sweep.setSingleShot(true);
    connect(&m_sweep, &QTimer::timeout, this, &ConnectionPool::sweep);
}

ConnectionPool& ConnectionPool::instance()
{
    // Owned by the application object, so that its sockets go before the event loop's machinery does.
    static QPointer<ConnectionPool> pool;
    if (!pool) {
        pool = new ConnectionPool(QCoreApplication::instance());
    }
    return *pool;
}

// Scheme and host are lowercased and the default port is filled in, so an https URL with no port
// and one with port 443 share a key; the trust generation ends the key.
QString ConnectionPool::keyOf(const QUrl& url)
{
    // Connections and TLS sessions made under another trust are never used again.
    return QStringLiteral("%1://%2:%3#%4")
        .arg(url.scheme().toLower(), url.host().toLower())
        .arg(effectivePort(url))
        .arg(TlsSettings::generation());
}

// Returns the origin for the URL's key, creating it on first use, and writes that key to *key,
// which must not be null.
ConnectionPool::Origin& ConnectionPool::originOf(const QUrl& url, QString* key)
{
    *key = keyOf(url);
    auto it = m_origins.find(*key);
    if (it == m_origins.end()) {
        Origin origin;
        origin.scheme = url.scheme().toLower();
        origin.host = url.host();
        origin.port = effectivePort(url);
        it = m_origins.insert(*key, origin);
    }
    return *it;
}

// Reads the timeout parameter of the answer's Keep-Alive header; with no timeout there, the
// default limit applies.
std::chrono::milliseconds ConnectionPool::idleLimitFor(const HttpHeaders& answerHeaders)
{
    static const QRegularExpression timeoutPattern(QStringLiteral("(?:^|[,;\\s])timeout\\s*=\\s*(\\d{1,6})"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QByteArray keepAlive = headerValue(answerHeaders, "keep-alive");
    const auto match = timeoutPattern.match(QString::fromLatin1(keepAlive));
    if (!match.hasMatch()) {
        return defaultIdleLimit;
    }
    // A second less than the server keeps it, so that it is never the server that closes a connection just as
    // a request goes out on it.
    const std::chrono::milliseconds announced{match.captured(1).toLongLong() * 1000 - 1000};
    // For timeout=5 the limit is 4000 ms; timeout=0 or 1 gives 0, and release() closes a
    // connection given a zero limit; the result never exceeds longestIdleLimit.
    return std::clamp(announced, std::chrono::milliseconds(0), longestIdleLimit);
}

// A socket is reusable only if its deadline has not passed, it is connected with nothing unread,
// any TLS handshake is complete, and SocketProbe reports its descriptor open. Unread bytes would
// belong to no request.
bool ConnectionPool::isUsable(const Idle& idle) const
{
    QAbstractSocket* socket = idle.socket;
    if (!socket || idle.deadline.hasExpired() || socket->state() != QAbstractSocket::ConnectedState ||
        socket->bytesAvailable() > 0) {
        return false;
    }
#if QT_CONFIG(ssl)
    if (auto* tls = qobject_cast<QSslSocket*>(socket); tls && !tls->isEncrypted()) {
        return false;
    }
#endif
    // The server's close may not have reached the event loop yet; the socket itself knows.
    return SocketProbe::liveness(socket->socketDescriptor()) == SocketProbe::Liveness::open;
}

void ConnectionPool::closeIdleEntry(Idle& idle)
{
    // The watches are cut first, so no signal that abort() raises calls dropIdleSocket for this
    // entry again.
    for (const QMetaObject::Connection& watch : std::as_const(idle.watches)) {
        disconnect(watch);
    }
    idle.watches.clear();
    if (QAbstractSocket* socket = idle.socket) {
        // The entry forgets its socket before the socket is deleted, so a second close of the same
        // entry does nothing.
        idle.socket = nullptr;
        socket->abort();
        socket->deleteLater();
    }
}

QAbstractSocket* ConnectionPool::takeUsableIdle(Origin& origin)
{
    // The most recently used first: it is the least likely to have been closed meanwhile.
    while (!origin.idle.isEmpty()) {
        Idle idle = origin.idle.takeLast();
        if (!isUsable(idle)) {
            closeIdleEntry(idle);
            continue;
        }
        // Cutting the idle watches stops later server activity from dropping a socket now in use;
        // clearing the parent leaves the socket to the caller.
        for (const QMetaObject::Connection& watch : std::as_const(idle.watches)) {
            disconnect(watch);
        }
        QAbstractSocket* socket = idle.socket;
        socket->setParent(nullptr);
        return socket;
    }
    return nullptr;
}

// Returns a claim for cancel(); when an idle connection is usable, the delivery runs before
// acquire returns.
quint64 ConnectionPool::acquire(const QUrl& url, Place place, Delivery delivery)
{
    QString key;
    Origin& origin = originOf(url, &key);
    const quint64 claim = m_nextClaim++;
    if (QAbstractSocket* socket = takeUsableIdle(origin)) {
        delivery(socket, QString());
        return claim;
    }
    Waiter waiter{claim, std::move(delivery), nullptr, place};
    qsizetype at = origin.waiters.size();
    // Ahead waiters keep their own order but go before the rest: with [ahead A, other B], a new
    // ahead waiter is inserted between them.
    if (place == Place::ahead) {
        at = 0;
        while (at < origin.waiters.size() && origin.waiters[at].place == Place::ahead) {
            ++at;
        }
    }
    origin.waiters.insert(at, std::move(waiter));
    pump(key);
    return claim;
}

// Claims only increase, so at most one waiter matches; a claim already delivered or failed matches
// none, and nothing happens.
void ConnectionPool::cancel(quint64 claim)
{
    for (Origin& origin : m_origins) {
        // A connection being opened for the request goes on and is kept for the next one.
        if (origin.waiters.removeIf([claim](const Waiter& w) { return w.claim == claim; }) > 0) {
            return;
        }
    }
}

void ConnectionPool::release(const QUrl& url, QAbstractSocket* socket, std::chrono::milliseconds idleLimit)
{
    if (!socket) {
        return;
    }
    QString key;
    Origin& origin = originOf(url, &key);
    // A connection made for another origin, or verified under a trust that has since changed, is not kept.
    if (idleLimit <= std::chrono::milliseconds(0) || socket->property(originProperty).toString() != key) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // With requests queued, the socket goes straight to the oldest waiter instead of being parked,
    // or is closed if no longer usable. Any race that waiter started keeps running, and its
    // connection is parked if no one waits when it lands.
    if (!origin.waiters.isEmpty()) {
        Idle handed{socket, QDeadlineTimer(idleLimit), {}};
        if (isUsable(handed)) {
            const Waiter waiter = origin.waiters.takeFirst();
            socket->setParent(nullptr);
            waiter.delivery(socket, QString());
            return;
        }
        socket->abort();
        socket->deleteLater();
        return;
    }
    park(key, socket, idleLimit);
}

void ConnectionPool::park(const QString& key, QAbstractSocket* socket, std::chrono::milliseconds idleLimit)
{
    // operator[] creates the origin if it is missing; while the socket idles, the pool is its
    // parent.
    Origin& origin = m_origins[key];
    socket->setParent(this);
    Idle idle{socket, QDeadlineTimer(idleLimit), {}};
    // Anything from the server on an idle connection (its close, an error, bytes nobody asked for) ends it.
    const auto drop = [this, key, socket] { dropIdleSocket(key, socket); };
    idle.watches.append(connect(socket, &QAbstractSocket::disconnected, this, drop));
    idle.watches.append(connect(socket, &QAbstractSocket::errorOccurred, this, drop));
    idle.watches.append(connect(socket, &QIODevice::readyRead, this, drop));
    // A socket that fails the check is closed at once instead of being listed.
    if (!isUsable(idle)) {
        closeIdleEntry(idle);
        return;
    }
    origin.idle.append(idle);
    // Beyond maximumPerOrigin, the oldest idle entries at the front are closed first.
    while (origin.idle.size() > maximumPerOrigin) {
        Idle oldest = origin.idle.takeFirst();
        closeIdleEntry(oldest);
    }
    scheduleSweep();
}

// Does nothing when the socket is no longer listed, for example after it was handed out.
void ConnectionPool::dropIdleSocket(const QString& key, QAbstractSocket* socket)
{
    const auto it = m_origins.find(key);
    if (it == m_origins.end()) {
        return;
    }
    for (qsizetype i = 0; i < it->idle.size(); ++i) {
        if (it->idle[i].socket == socket) {
            Idle idle = it->idle.takeAt(i);
            closeIdleEntry(idle);
            return;
        }
    }
}

void ConnectionPool::sweep()
{
    for (Origin& origin : m_origins) {
        // Walks backwards so that takeAt does not shift entries not yet checked.
        for (qsizetype i = origin.idle.size() - 1; i >= 0; --i) {
            if (!origin.idle[i].socket || origin.idle[i].deadline.hasExpired()) {
                Idle idle = origin.idle.takeAt(i);
                closeIdleEntry(idle);
            }
        }
    }
    scheduleSweep();
}

void ConnectionPool::scheduleSweep()
{
    // Sets the timer for the soonest idle deadline across all origins, never below zero; with no
    // idle entries the timer stops.
    std::optional<qint64> earliest;
    for (const Origin& origin : std::as_const(m_origins)) {
        for (const Idle& idle : origin.idle) {
            const qint64 left = idle.deadline.remainingTime();
            earliest = earliest ? qMin(*earliest, left) : left;
        }
    }
    if (earliest) {
        m_sweep.start(int(qMax<qint64>(*earliest, 0)));
    } else {
        m_sweep.stop();
    }
}

// Used by warm(): the race belongs to no waiter, so its connection goes to the oldest waiter or is
// parked.
ConnectionRace* ConnectionPool::startRace(const QString& key)
{
    ConnectionRace* race = newRace(key);
    race->start();
    return race;
}

ConnectionRace* ConnectionPool::newRace(const QString& key)
{
    Origin& origin = m_origins[key];
    // A new race starts from the origin's last TLS session, which may be empty, and is owned by
    // the pool.
    auto* race = new ConnectionRace(origin.scheme, origin.host, origin.port, origin.tlsSession, this);
    origin.races.append(race);
    connect(race, &ConnectionRace::connected, this, [this, key, race] { onRaceConnected(key, race); });
    connect(race, &ConnectionRace::failed, this,
            [this, key, race](const QString& message) { onRaceFailed(key, race, message); });
    return race;
}

void ConnectionPool::pump(const QString& key)
{
    const auto it = m_origins.find(key);
    if (it == m_origins.end()) {
        return;
    }
    // A race may end inside start() and change the waiters, so the list is looked up again after each one.
    for (qsizetype i = 0;; ++i) {
        const auto origin = m_origins.find(key);
        if (origin == m_origins.end() || i >= origin->waiters.size() ||
            origin->live + origin->races.size() >= maximumPerOrigin) {
            return;
        }
        // A waiter with its own race in flight already has a connection coming.
        if (origin->waiters[i].race) {
            continue;
        }
        ConnectionRace* race = newRace(key);
        origin->waiters[i].race = race;
        race->start();
    }
}

void ConnectionPool::onRaceConnected(const QString& key, ConnectionRace* race)
{
    Origin& origin = m_origins[key];
    origin.races.removeAll(race);
    // deleteLater keeps the race object valid for the rest of this function.
    race->deleteLater();
    QAbstractSocket* socket = race->takeSocket();
    if (!socket) {
        return;
    }
    ++m_opened;
    // Tagging the socket with its key lets release() refuse it once the trust generation changes.
    socket->setProperty(originProperty, key);
    if (!race->tlsSession().isEmpty()) {
        origin.tlsSession = race->tlsSession();
    }
    // live counts this origin's open connections until each socket is destroyed; the count's drop
    // then lets pump start races for waiters still queued.
    ++origin.live;
    connect(socket, &QObject::destroyed, this, [this, key] {
        const auto it = m_origins.find(key);
        if (it != m_origins.end()) {
            --it->live;
            pump(key);
        }
    });
#if QT_CONFIG(ssl)
    // TLS 1.3 servers send their session after the handshake; the latest one is resumed next time.
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        connect(tls, &QSslSocket::newSessionTicketReceived, this, [this, key, tls] {
            const auto it = m_origins.find(key);
            const QByteArray session = tls->sslConfiguration().sessionTicket();
            if (it != m_origins.end() && !session.isEmpty()) {
                it->tlsSession = session;
            }
        });
    }
#endif
    // The race is over, so the waiters it was started for are marked raceless; the socket goes to
    // the oldest waiter, whichever started the race.
    for (Waiter& waiter : origin.waiters) {
        if (waiter.race == race) {
            waiter.race = nullptr;
        }
    }
    if (origin.waiters.isEmpty()) {
        park(key, socket, defaultIdleLimit);
        return;
    }
    const Waiter waiter = origin.waiters.takeFirst();
    waiter.delivery(socket, QString());
}

void ConnectionPool::onRaceFailed(const QString& key, ConnectionRace* race, const QString& message)
{
    Origin& origin = m_origins[key];
    origin.races.removeAll(race);
    race->deleteLater();
    // Only the waiter that started the failed race is told of the failure; other waiters keep
    // their place.
    std::optional<Waiter> starter;
    for (qsizetype i = 0; i < origin.waiters.size(); ++i) {
        if (origin.waiters[i].race == race) {
            starter = origin.waiters.takeAt(i);
            break;
        }
    }
    // Requests still waiting get connections of their own now that this one is out of the count.
    pump(key);
    if (starter) {
        // The failure is delivered after pump, with a null socket and the race's message.
        starter->delivery(nullptr, message);
    }
}

// Only http and https URLs with a host are warmed. wanted subtracts connections already live or
// racing: asking for 3 with one live and one racing starts one race, if maximumPerOrigin is at
// least 3; a negative figure starts none.
void ConnectionPool::warm(const QUrl& url, int count)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;
    }
    QString key;
    Origin& origin = originOf(url, &key);
    const int wanted = qMin(count, maximumPerOrigin) - origin.live - int(origin.races.size());
    for (int i = 0; i < wanted; ++i) {
        startRace(key);
    }
}

// Closes every parked connection and stops the sweep; connections in use and races in flight go
// on.
void ConnectionPool::closeIdle()
{
    for (Origin& origin : m_origins) {
        for (Idle& idle : origin.idle) {
            closeIdleEntry(idle);
        }
        origin.idle.clear();
    }
    m_sweep.stop();
}

// Also forgets the TLS sessions, so later races have none to resume.
void ConnectionPool::clear()
{
    closeIdle();
    for (Origin& origin : m_origins) {
        origin.tlsSession.clear();
    }
}

// Counts only under the current trust generation, since the generation is part of the key.
int ConnectionPool::idleCount(const QUrl& url) const
{
    const auto it = m_origins.constFind(keyOf(url));
    return it == m_origins.constEnd() ? 0 : int(it->idle.size());
}

} // namespace talvo
