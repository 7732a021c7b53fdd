#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QAbstractSocket;

namespace talvo {

class ConnectionRace;

// The process's kept-alive connections, a few per origin as browsers keep them, shared by every HTTP client of
// the application. A request takes an idle connection of its origin when one is still open; otherwise it
// waits for whichever comes first, a connection opened for it (ConnectionRace) or one another request hands
// back. At most maximumPerOrigin connections to one origin are open or opening at a time.
//
// An idle connection is closed after its idle limit: defaultIdleLimit, below the keep-alive time of common
// servers (five seconds and more), or one second less than the server's own "Keep-Alive: timeout=". One that
// the server has closed, or on which it sent anything unasked, is closed and never used. The pool never sends
// anything itself; what a request does on its connection is up to HttpExchange.
class ConnectionPool : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximumPerOrigin = 6;
    // Connections opened ahead of the first requests at start-up: as many as the first screens read at once.
    static constexpr int warmConnections = 6;
    static constexpr std::chrono::milliseconds defaultIdleLimit{4000};
    static constexpr std::chrono::milliseconds longestIdleLimit{30000};

    // Called once with a connection the caller then owns, or with nothing and the reason of the failure.
    using Delivery = std::function<void(QAbstractSocket* socket, const QString& failure)>;

    // Where a request waits when no connection is free: behind every other, or ahead of those that wait last.
    enum class Place { last, ahead };

    static ConnectionPool& instance();

    // Asks for a connection to the url's origin; the delivery may come before this returns. The number is
    // the claim, to withdraw it with cancel().
    quint64 acquire(const QUrl& url, Place place, Delivery delivery);
    void cancel(quint64 claim);
    // Hands back a connection whose last answer was read whole; it is kept for idleLimit (or given at once
    // to a waiting request) unless it can no longer be used.
    void release(const QUrl& url, QAbstractSocket* socket, std::chrono::milliseconds idleLimit);
    // Opens connections to the origin ahead of its requests, up to count open or opening.
    void warm(const QUrl& url, int count = warmConnections);
    // Closes every idle connection; the TLS sessions are kept for the next ones.
    void closeIdle();
    // Closes every idle connection and forgets the TLS sessions, as a new process starts.
    void clear();

    // How long a connection may stay idle after an answer with these headers.
    static std::chrono::milliseconds idleLimitFor(const HttpHeaders& answerHeaders);

    // Connections opened (connected and, for HTTPS, handshaken) since the process started.
    int connectionsOpened() const { return m_opened; }
    int idleCount(const QUrl& url) const;

private:
    struct Idle
    {
        QPointer<QAbstractSocket> socket;
        QDeadlineTimer deadline;
        QList<QMetaObject::Connection> watches;
    };
    struct Waiter
    {
        quint64 claim = 0;
        Delivery delivery;
        ConnectionRace* race = nullptr; // the connection being opened for this request, if any
        Place place = Place::last;
    };
    struct Origin
    {
        QString scheme;
        QString host;
        quint16 port = 0;
        QList<Idle> idle;
        QList<Waiter> waiters;
        QList<ConnectionRace*> races;
        int live = 0; // connected sockets of this origin, in use or idle
        QByteArray tlsSession;
    };

    explicit ConnectionPool(QObject* parent = nullptr);
    static QString keyOf(const QUrl& url);
    Origin& originOf(const QUrl& url, QString* key);
    bool isUsable(const Idle& idle) const;
    QAbstractSocket* takeUsableIdle(Origin& origin);
    void park(const QString& key, QAbstractSocket* socket, std::chrono::milliseconds idleLimit);
    void closeIdleEntry(Idle& idle);
    void dropIdleSocket(const QString& key, QAbstractSocket* socket);
    ConnectionRace* startRace(const QString& key);
    // A race counted for the origin but not yet started.
    ConnectionRace* newRace(const QString& key);
    void onRaceConnected(const QString& key, ConnectionRace* race);
    void onRaceFailed(const QString& key, ConnectionRace* race, const QString& message);
    void pump(const QString& key);
    void sweep();
    void scheduleSweep();

    QHash<QString, Origin> m_origins;
    quint64 m_nextClaim = 1;
    int m_opened = 0;
    QTimer m_sweep;
};

} // namespace talvo
