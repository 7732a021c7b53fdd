#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class QAbstractSocket;

namespace talvo {

// Opens one connection to a host as browsers do ("happy eyeballs"): the host's addresses are tried
// alternately by family, the next one 250 ms after the previous unless that one failed sooner, and the first
// to connect wins while the others are dropped. A family whose route silently drops packets therefore costs
// 250 ms, not the operating system's long connect time-out. For HTTPS the winner is then handshaken and
// verified against TlsSettings with the host's name.
//
// When the system's proxy settings name a proxy for the address, the connection goes through it instead
// (an HTTP proxy by CONNECT, or SOCKS 5), and the proxy resolves the name. Loopback hosts never use a proxy.
//
// A race that has not produced a connection within its time limit fails: neither the system's connect nor
// a TLS handshake has a limit of its own, and a race still running holds one of its origin's few places.
class ConnectionRace : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds attemptDelay{250};
    // As long as the longest any request waits: a connection later than that serves nobody.
    static constexpr std::chrono::milliseconds defaultTimeLimit{15000};
    static inline const QString proxyAuthenticationMessage =
        QStringLiteral("يطلب الوكيل (البروكسي) اسم مستخدم وكلمة مرور للاتصال بالخادم. اطلب من مسؤول الشبكة "
                       "السماح لهذا البرنامج بالمرور عبره دون ذلك.");

    // tlsSession: a session of an earlier connection to the same origin to resume, when there is one.
    ConnectionRace(QString scheme, QString host, quint16 port, QByteArray tlsSession, QObject* parent = nullptr);
    ~ConnectionRace() override;

    // Set before start().
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Resolves the host (unless it is an address) and races its addresses.
    void start();
    // Races exactly these addresses, in this order, without asking the resolver or the proxy settings.
    void start(const QList<QHostAddress>& addresses);

    // The winner, once connected() has fired; the caller takes it over (it has no parent).
    QAbstractSocket* takeSocket();
    // The TLS session the handshake produced, for resuming the next connection.
    QByteArray tlsSession() const { return m_tlsSession; }

    // Addresses in the order they are tried: alternately by family, starting with the first one's family.
    static QList<QHostAddress> interleaved(const QList<QHostAddress>& addresses);

signals:
    void connected();
    void failed(const QString& message);

private:
    QAbstractSocket* newSocket();
    void startNextAttempt();
    void onAttemptConnected(QAbstractSocket* socket);
    void onAttemptFailed(QAbstractSocket* socket);
    void onEncrypted();
    void fail(const QString& message);
    void dropAttempts(QAbstractSocket* except);
    static QString messageOf(QAbstractSocket* socket);

    QString m_scheme;
    QString m_host;
    quint16 m_port;
    QByteArray m_tlsSession;
    int m_lookupId = -1;
    QList<QHostAddress> m_addresses;
    qsizetype m_next = 0;
    QList<QAbstractSocket*> m_attempts;
    QPointer<QAbstractSocket> m_winner;
    QTimer m_attemptTimer;
    QTimer m_limitTimer;
    std::chrono::milliseconds m_timeLimit = defaultTimeLimit;
    QString m_lastError;
    bool m_done = false;
};

} // namespace talvo
