// The kept-alive connections of the HTTP transport against the loopback server: when a connection is used
// again and when not, that no request is ever sent twice, how the two address families race, and what the
// transport refuses to write or to read.

#include "core/ConnectionPool.h"
#include "core/ConnectionRace.h"
#include "core/HttpExchange.h"
#include "core/NetworkHttpClient.h"
#include "core/TlsSettings.h"
#include "core/TransportErrors.h"
#include "reliability/ThrowawayCa.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QScopeGuard>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

namespace {

// A listener that never accepts, whose queue is already full: the system drops further connection requests
// without an answer, as a route that silently loses packets does.
class SilentListener
{
public:
    // Binds an ephemeral loopback port of the given family with a backlog of 0, then fills the
    // queue with connections that are never accepted, so a further connect gets no answer. If bind
    // or listen fails, the port stays 0, and the tests check for that.
    explicit SilentListener(QAbstractSocket::NetworkLayerProtocol family)
    {
        const bool v6 = family == QAbstractSocket::IPv6Protocol;
        m_listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        // sockaddr_storage is large enough for either family, so one buffer serves both casts.
        sockaddr_storage address{};
        socklen_t size = 0;
        if (v6) {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
            in6.sin6_family = AF_INET6;
            in6.sin6_addr = in6addr_loopback;
            size = sizeof in6;
        } else {
            auto& in4 = reinterpret_cast<sockaddr_in&>(address);
            in4.sin_family = AF_INET;
            in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof in4;
        }
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_listener, 0) != 0) {
            return;
        }
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                          : reinterpret_cast<sockaddr_in&>(address).sin_port);
        // A backlog of 0 may still admit queued connections, so several fillers are opened to use
        // up the queue before the code under test connects.
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), size);
            m_fillers.append(filler);
        }
    }
    // Closes the fillers and the listener, which frees the port for the next test.
    ~SilentListener()
    {
        for (int fd : std::as_const(m_fillers)) {
            ::close(fd);
        }
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QList<int> m_fillers;
};

// An HTTP proxy that tunnels CONNECT requests to the loopback port asked for, whatever the host name, or that
// asks for credentials.
class TunnelProxy : public QObject
{
public:
    explicit TunnelProxy(bool wantsCredentials) : m_wantsCredentials(wantsCredentials)
    {
        // Port 0 lets the system choose; port() reads back the one in use.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, this, [this, client] { onClientBytes(client); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    const QList<QByteArray>& connects() const { return m_connects; }

private:
    // Once a client has a tunnel, its bytes pass straight to the target. Before that, bytes build
    // up in m_heads until the blank line that ends the request head, and the head's first line is
    // kept in m_connects. When credentials are wanted, the proxy answers 407 and never opens a
    // tunnel.
    void onClientBytes(QTcpSocket* client)
    {
        if (QTcpSocket* target = m_tunnels.value(client)) {
            target->write(client->readAll());
            return;
        }
        m_heads[client] += client->readAll();
        const QByteArray& head = m_heads[client];
        if (!head.contains("\r\n\r\n")) {
            return;
        }
        m_connects.append(head.left(head.indexOf("\r\n")));
        if (m_wantsCredentials) {
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
                          "Content-Length: 0\r\n\r\n");
            return;
        }
        // Takes the port from a line such as "CONNECT service.test:8443 HTTP/1.1": the second
        // space-separated field gives "service.test:8443", and its part after the colon gives
        // 8443. The host name is ignored, and the tunnel always goes to loopback.
        const quint16 targetPort = head.split(' ').value(1).split(':').value(1).toUShort();
        // The target is a child of the client socket, so it is deleted with it. The 200 is written
        // only once the target has connected.
        auto* target = new QTcpSocket(client);
        m_tunnels.insert(client, target);
        connect(target, &QTcpSocket::connected, client,
                [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
        connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
        target->connectToHost(QHostAddress::LocalHost, targetPort);
    }

    bool m_wantsCredentials;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QHash<QTcpSocket*, QTcpSocket*> m_tunnels;
    QList<QByteArray> m_connects;
};

// A request to the url with a JSON Accept header and a five-second timeout. The method is left at
// its default, and tests set it for POST, PATCH and HEAD.
HttpRequest getOf(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = 5s;
    return request;
}

// Counts recorded requests whose path matches exactly; used to prove that a request reached the
// server only once.
int requestsTo(const LoopbackHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const RecordedRequest& request : server.requests()) {
        count += request.path() == path ? 1 : 0;
    }
    return count;
}

} // namespace

class TestConnectionPool : public QObject
{
    Q_OBJECT

private slots:
    // The limit is one second less than the server's timeout: timeout=5 gives 4000 ms, and
    // timeout=15 gives 14000 ms whatever the order of max. timeout=1 leaves 0, so the connection
    // is not kept. An hour is capped at longestIdleLimit. A missing or unreadable value falls back
    // to defaultIdleLimit.
    void idleLimitFollowsKeepAlive_data()
    {
        QTest::addColumn<QByteArray>("keepAlive");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("none sent") << QByteArray() << int(ConnectionPool::defaultIdleLimit.count());
        QTest::newRow("timeout=5, max=5") << QByteArray("timeout=5, max=5") << 4000;
        QTest::newRow("max first") << QByteArray("max=100, timeout=15") << 14000;
        QTest::newRow("one second: not kept") << QByteArray("timeout=1") << 0;
        QTest::newRow("an hour: capped") << QByteArray("timeout=3600") << int(ConnectionPool::longestIdleLimit.count());
        QTest::newRow("unreadable") << QByteArray("timeout=soon") << int(ConnectionPool::defaultIdleLimit.count());
    }
    void idleLimitFollowsKeepAlive()
    {
        QFETCH(QByteArray, keepAlive);
        QFETCH(int, limitMs);
        // Another header is present, so Keep-Alive has to be found among the others.
        HttpHeaders headers{{"Content-Type", "application/json"}};
        if (!keepAlive.isEmpty()) {
            headers.append({"Keep-Alive", keepAlive});
        }
        QCOMPARE(int(ConnectionPool::idleLimitFor(headers).count()), limitMs);
    }

    // One request after another on the same origin, with what happens to the connection in between.
    void connectionRules_data()
    {
        QTest::addColumn<QByteArray>("firstHeader"); // "Name: value" added to the first answer
        QTest::addColumn<QString>("between");        // "", "serverCloses", "idleLimit"
        QTest::addColumn<int>("connections");        // accepted by the server for both requests
        QTest::newRow("reused") << QByteArray() << QString() << 1;
        QTest::newRow("server closes it while idle") << QByteArray() << QStringLiteral("serverCloses") << 2;
        QTest::newRow("Connection: close") << QByteArray("Connection: close") << QString() << 2;
        QTest::newRow("Keep-Alive timeout passes")
            << QByteArray("Keep-Alive: timeout=2") << QStringLiteral("idleLimit") << 2;
        QTest::newRow("Keep-Alive timeout not yet passed") << QByteArray("Keep-Alive: timeout=5") << QString() << 1;
    }
    // /one is enqueued for a single answer and /two is routed. The row's header is split at the
    // first colon, so "Keep-Alive: timeout=2" becomes the name "Keep-Alive" and the value
    // "timeout=2".
    void connectionRules()
    {
        QFETCH(QByteArray, firstHeader);
        QFETCH(QString, between);
        QFETCH(int, connections);

        LoopbackHttpServer server;
        ScriptedAnswer first = ScriptedAnswer::json(200, R"({"n":1})");
        if (!firstHeader.isEmpty()) {
            const qsizetype colon = firstHeader.indexOf(':');
            first.headers.append({firstHeader.left(colon), firstHeader.mid(colon + 1).trimmed()});
        }
        server.enqueue("GET", "/one", first);
        server.route("GET", "/two", ScriptedAnswer::json(200, R"({"n":2})"));
        NetworkHttpClient client;

        QVERIFY(runTask(client.send(getOf(server.url(QStringLiteral("/one"))))).ok());
        if (between == QLatin1String("serverCloses")) {
            // The server closes its side while the connection is idle, so the pool has to notice
            // and open a new connection.
            server.dropConnections();
        } else if (between == QLatin1String("idleLimit")) {
            // timeout=2 gives an idle limit of 1000 ms under the rule tested above, so the idle
            // connection should be gone well within 3000 ms.
            QCOMPARE(ConnectionPool::instance().idleCount(server.url()), 1);
            QTRY_COMPARE_WITH_TIMEOUT(ConnectionPool::instance().idleCount(server.url()), 0, 3000);
        }
        const auto second = runTask(client.send(getOf(server.url(QStringLiteral("/two")))));
        QVERIFY(second.ok());
        QCOMPARE(second.value->body, QByteArray(R"({"n":2})"));
        // One connection when it was reused and two otherwise, while both requests arrive in every
        // row.
        QCOMPARE(server.connectionCount(), connections);
        QCOMPARE(server.requestCount(), 2);
    }

    // A request that went out on a kept-alive connection which then closes unanswered is not sent again, a
    // read no more than a write: the server may have acted on it, and one that closes a connection it has
    // read from cannot be told from one that closed it idle.
    void requestOnClosingConnectionIsNotResent_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PATCH") << QByteArray("PATCH");
    }
    // /warm leaves one idle connection; /act goes out on it, and the server closes without
    // answering. The outcome must be a transport error, with /act recorded once and no second
    // connection opened for a retry.
    void requestOnClosingConnectionIsNotResent()
    {
        QFETCH(QByteArray, method);
        LoopbackHttpServer server;
        server.route("GET", "/warm", ScriptedAnswer::json(200, "{}"));
        server.route(method, "/act", ScriptedAnswer::closeWithoutAnswer());
        NetworkHttpClient client;
        QVERIFY(runTask(client.send(getOf(server.url(QStringLiteral("/warm"))))).ok());
        QCOMPARE(ConnectionPool::instance().idleCount(server.url()), 1);

        HttpRequest request = getOf(server.url(QStringLiteral("/act")));
        request.method = method;
        // Only the methods other than GET carry a body.
        request.body = method == "GET" ? QByteArray() : QByteArray("{}");
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.errorAs<TransportError>().has_value());
        QCOMPARE(requestsTo(server, "/act"), 1);
        QCOMPARE(server.connectionCount(), 1);
    }

    // Each answer holds its connection for 100 ms, and all three sends are created before the
    // first is awaited, so the first round needs three connections; the second round finds the
    // three idle and opens none.
    void parallelRequestsOpenConnectionsThatAreThenReused()
    {
        LoopbackHttpServer server;
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        slow.delayBeforeHeadersMs = 100;
        server.route("GET", "*", slow);
        NetworkHttpClient client;
        const auto three = [&] {
            std::vector<QCoro::Task<HttpResponse>> tasks;
            for (int i = 0; i < 3; ++i) {
                tasks.push_back(client.send(getOf(server.url(QStringLiteral("/p%1").arg(i)))));
            }
            for (auto& task : tasks) {
                QVERIFY(runTask(std::move(task)).ok());
            }
        };
        three();
        QCOMPARE(server.connectionCount(), 3);
        three();
        QCOMPARE(server.connectionCount(), 3);
        QCOMPARE(server.requestCount(), 6);
    }

    // With every connection busy, a read that a screen waits for is given the next free one before background
    // requests that came earlier.
    void screenReadsGoFirstInLine()
    {
        // Every per-origin place is filled with /busy; once the server has all of them,
        // /background is queued before /screen. When places free up, /screen goes first. With a
        // maximum of 6, for example, /busy holds indices 0 to 5, /screen is 6 and /background is
        // 7, and both reuse freed connections, so the count stays at the maximum.
        LoopbackHttpServer server;
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        slow.delayBeforeHeadersMs = 1000; // long enough to see every connection busy on a starved machine
        server.route("GET", "/busy", slow);
        server.route("GET", "*", ScriptedAnswer::json(200, "{}"));
        NetworkHttpClient client;
        std::vector<std::unique_ptr<HttpExchange>> exchanges;
        const auto start = [&](const QString& path, bool firstInLine) {
            // Only the first and last fields are set: a five-second limit and the first-in-line
            // flag.
            ExchangeLimits limits{5s, std::nullopt, std::nullopt, firstInLine};
            exchanges.emplace_back(client.start(getOf(server.url(path)), limits));
        };
        for (int i = 0; i < ConnectionPool::maximumPerOrigin; ++i) {
            start(QStringLiteral("/busy"), false);
        }
        QTRY_COMPARE(server.requestCount(), ConnectionPool::maximumPerOrigin);
        start(QStringLiteral("/background"), false);
        start(QStringLiteral("/screen"), true);
        QTRY_VERIFY(std::all_of(exchanges.begin(), exchanges.end(), [](const auto& e) { return e->isFinished(); }));
        QCOMPARE(server.connectionCount(), ConnectionPool::maximumPerOrigin);
        QCOMPARE(server.requests().at(ConnectionPool::maximumPerOrigin).path(), QByteArray("/screen"));
        QCOMPARE(server.requests().at(ConnectionPool::maximumPerOrigin + 1).path(), QByteArray("/background"));
    }

    // warm opens two connections to the origin of the given URL, whatever its path, so idleCount
    // on the bare server URL counts both. connectionsOpened is a process-wide total, so it is
    // compared with its value from before.
    void warmedConnectionsServeTheFirstRequests()
    {
        LoopbackHttpServer server;
        server.route("GET", "*", ScriptedAnswer::json(200, "{}"));
        const int openedBefore = ConnectionPool::instance().connectionsOpened();
        ConnectionPool::instance().warm(server.url(QStringLiteral("/api/v1")), 2);
        QTRY_COMPARE(ConnectionPool::instance().idleCount(server.url()), 2);
        QCOMPARE(ConnectionPool::instance().connectionsOpened(), openedBefore + 2);
        NetworkHttpClient client;
        QVERIFY(runTask(client.send(getOf(server.url(QStringLiteral("/a"))))).ok());
        QVERIFY(runTask(client.send(getOf(server.url(QStringLiteral("/b"))))).ok());
        QCOMPARE(server.connectionCount(), 2);
        QCOMPARE(server.requestCount(), 2);
    }

    // A connection verified under one trust is not kept for requests made after the trust has changed.
    void connectionOfAnEarlierTrustIsNotKept()
    {
        LoopbackHttpServer server;
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        slow.delayBeforeHeadersMs = 1000;
        server.route("GET", "*", slow);
        NetworkHttpClient client;
        const ExchangeLimits limits{5s, std::nullopt, std::nullopt, false};
        std::unique_ptr<HttpExchange> exchange(client.start(getOf(server.url(QStringLiteral("/a"))), limits));
        QTRY_COMPARE(server.requestCount(), 1);
        TlsSettings::setTrustedAuthorities({});
        QTRY_VERIFY(exchange->isFinished());
        QCOMPARE(exchange->takeResult().statusCode, 200);
        QCOMPARE(ConnectionPool::instance().idleCount(server.url()), 0);
    }

    void racePrefersTheFamilyThatAnswers_data()
    {
        QTest::addColumn<bool>("silentIsV6");
        QTest::newRow("IPv6 silent, IPv4 answers") << true;
        QTest::newRow("IPv4 silent, IPv6 answers") << false;
    }
    // The silent listener and the answering server share one port number in different families, so
    // both addresses given to the race name the same port. If the other family's port is taken,
    // the row is skipped. The race is given addresses directly, so "service.test" is never
    // resolved.
    void racePrefersTheFamilyThatAnswers()
    {
        QFETCH(bool, silentIsV6);
        const auto silentFamily = silentIsV6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
        const QHostAddress answering = silentIsV6 ? QHostAddress(QHostAddress::LocalHost) : QHostAddress::LocalHostIPv6;
        SilentListener silent(silentFamily);
        QVERIFY(silent.port() != 0);
        QTcpServer server;
        if (!server.listen(answering, silent.port())) {
            QSKIP("the other family's port is taken");
        }
        const QHostAddress silentAddress =
            silentIsV6 ? QHostAddress(QHostAddress::LocalHostIPv6) : QHostAddress(QHostAddress::LocalHost);

        ConnectionRace race(QStringLiteral("http"), QStringLiteral("service.test"), silent.port(), {});
        bool connected = false;
        QString failure;
        connect(&race, &ConnectionRace::connected, this, [&] { connected = true; });
        connect(&race, &ConnectionRace::failed, this, [&](const QString& message) { failure = message; });
        // The silent family first, as a resolver that lists it first would.
        race.start({silentAddress, answering});
        QTRY_VERIFY2(connected || !failure.isEmpty(), "the race never ended");
        QVERIFY2(connected, qPrintable(failure));
        std::unique_ptr<QAbstractSocket> socket(race.takeSocket());
        QVERIFY(socket);
        // The peer address shows which of the two attempts won.
        QCOMPARE(socket->peerAddress(), answering);
    }

    // Neither the system's connect nor a TLS handshake gives up on its own in good time; a race still running
    // would hold one of the origin's few places for every later request.
    void raceGivesUpAtItsTimeLimit_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("connect never answered") << QStringLiteral("http");
        QTest::newRow("TLS handshake never answered") << QStringLiteral("https");
    }
    // In the http row, the connect reaches the SilentListener and gets no answer; in the https
    // row, the mute server accepts TCP but never answers the TLS handshake. With a 300 ms limit,
    // the failure must come well within the 10 seconds waited, and no socket may be left to take.
    void raceGivesUpAtItsTimeLimit()
    {
        QFETCH(QString, scheme);
        SilentListener silent(QAbstractSocket::IPv4Protocol);
        QTcpServer mute; // accepts, then says nothing
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        const quint16 port = scheme == QLatin1String("http") ? silent.port() : mute.serverPort();
        QVERIFY(port != 0);

        ConnectionRace race(scheme, QStringLiteral("127.0.0.1"), port, {});
        race.setTimeLimit(300ms);
        bool connected = false;
        QString failure;
        connect(&race, &ConnectionRace::connected, this, [&] { connected = true; });
        connect(&race, &ConnectionRace::failed, this, [&](const QString& message) { failure = message; });
        race.start({QHostAddress(QHostAddress::LocalHost)});
        QTRY_VERIFY_WITH_TIMEOUT(!failure.isEmpty(), 10000);
        QVERIFY(!connected);
        QVERIFY(!race.takeSocket());
    }

    // A server may answer before it has read a large body; the rest of the body must not go out ahead of the
    // next request on the same connection.
    void earlyAnswerToAnUnsentBodyEndsTheConnection()
    {
        // The server stops reading at 64 KiB and answers 413 once it sees the head, while most of
        // the 32 MiB body cannot be delivered. The client must return the 413 as an ordinary
        // answer and keep no idle connection for the origin.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            // Reads no more than the head: the body stays in the client's buffers.
            socket->setReadBufferSize(64 * 1024);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // peek does not consume the bytes, so a head split over several readyRead calls is
                // still found; the property makes the server answer only once.
                if (socket->property("answered").toBool() || !socket->peek(64 * 1024).contains("\r\n\r\n")) {
                    return;
                }
                socket->setProperty("answered", true);
                socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n");
            });
        });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/upload").arg(server.serverPort()));
        HttpRequest request = getOf(url);
        request.method = "POST";
        request.body = QByteArray(32 * 1024 * 1024, 'x');
        NetworkHttpClient client;
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->statusCode, 413);
        QCOMPARE(ConnectionPool::instance().idleCount(url), 0);
    }

    // An answer framed both by chunks and by a length is read by chunks, but someone in between may have read
    // it by its length: where the next answer starts is no longer certain.
    void answerWithTwoFramingsEndsTheConnection()
    {
        // The server keeps the connection open after the answer, so its absence from the pool
        // comes from the client's refusal to reuse it.
        LoopbackHttpServer server;
        server.route("GET", "/both",
                     ScriptedAnswer::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n"
                                         "2\r\n{}\r\n0\r\n\r\n",
                                         ScriptedAnswer::End::keepOpen));
        NetworkHttpClient client;
        const auto outcome = runTask(client.send(getOf(server.url(QStringLiteral("/both")))));
        QVERIFY(outcome.ok());
        // The body is read by its chunks, giving "{}".
        QCOMPARE(outcome.value->body, QByteArray("{}"));
        QCOMPARE(ConnectionPool::instance().idleCount(server.url()), 0);
    }

    // Alternates families, starting with the first address's family and keeping the order within
    // each family: {a6, b6, a4, b4} becomes {a6, a4, b6, b4}. When the list already alternates or
    // holds a single family, it is returned as it was.
    void addressesAlternateByFamily()
    {
        const QHostAddress a6("2001:db8::1");
        const QHostAddress b6("2001:db8::2");
        const QHostAddress a4("192.0.2.1");
        const QHostAddress b4("192.0.2.2");
        QCOMPARE(ConnectionRace::interleaved({a6, b6, a4, b4}), QList<QHostAddress>({a6, a4, b6, b4}));
        QCOMPARE(ConnectionRace::interleaved({a4, a6, b6}), QList<QHostAddress>({a4, a6, b6}));
        QCOMPARE(ConnectionRace::interleaved({a4, b4}), QList<QHostAddress>({a4, b4}));
    }

    // The system's proxy settings (here the http_proxy variable Qt reads on Linux; the Internet settings on
    // Windows) apply to every host but loopback ones.
    void systemProxyCarriesTheConnection_data()
    {
        QTest::addColumn<bool>("wantsCredentials");
        QTest::newRow("tunnel") << false;
        QTest::newRow("proxy asks for credentials") << true;
    }
    // http_proxy points at the TunnelProxy, and the scope guard restores the earlier value even
    // when a check ends the test early. Exactly one CONNECT must name service.test with the
    // server's port. On the tunnel, the server's Host header keeps that name; with credentials
    // asked for, the error is proxyAuthenticationMessage and nothing reaches the server.
    void systemProxyCarriesTheConnection()
    {
        QFETCH(bool, wantsCredentials);
        LoopbackHttpServer server;
        server.route("GET", "/x", ScriptedAnswer::json(200, R"({"via":"proxy"})"));
        TunnelProxy proxy(wantsCredentials);
        const QByteArray previous = qgetenv("http_proxy");
        qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
        const auto restore = qScopeGuard([&] {
            if (previous.isEmpty()) {
                qunsetenv("http_proxy");
            } else {
                qputenv("http_proxy", previous);
            }
        });
        NetworkHttpClient client;
        // A name only the proxy knows what to do with: the program resolves nothing itself.
        const QUrl url(QStringLiteral("http://service.test:%1/x").arg(server.port()));
        const auto outcome = runTask(client.send(getOf(url)));
        QCOMPARE(proxy.connects().size(), 1);
        QVERIFY(proxy.connects().first().startsWith("CONNECT service.test:" + QByteArray::number(server.port()) + ' '));
        if (wantsCredentials) {
            const auto failure = outcome.errorAs<TransportError>();
            QVERIFY(failure.has_value());
            QCOMPARE(failure->message(), ConnectionRace::proxyAuthenticationMessage);
            QCOMPARE(server.requestCount(), 0);
            return;
        }
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->body, QByteArray(R"({"via":"proxy"})"));
        QCOMPARE(server.requests().first().header("host"), "service.test:" + QByteArray::number(server.port()));
    }

    void unsafeHeadersAreRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("CR LF in the token") << QByteArray("Authorization") << QByteArray("Bearer t\r\nX-Admin: 1");
        QTest::newRow("LF alone") << QByteArray("Authorization") << QByteArray("Bearer t\nX: 1");
        QTest::newRow("CR alone") << QByteArray("Authorization") << QByteArray("Bearer t\r");
        // The explicit length of 10 keeps the NUL and the trailing x; without a length, the
        // constructor would stop at the NUL.
        QTest::newRow("NUL") << QByteArray("Authorization") << QByteArray("Bearer t\0x", 10);
        QTest::newRow("colon in the name") << QByteArray("X-A: b") << QByteArray("c");
        QTest::newRow("line break in the name") << QByteArray("X-A\r\nX-B") << QByteArray("c");
        QTest::newRow("empty name") << QByteArray() << QByteArray("c");
    }
    // Each row puts a bad name or value on an otherwise ordinary POST. The transport must fail
    // before connecting, and its message must not echo the value, because the rows put a Bearer
    // token there.
    void unsafeHeadersAreRefusedBeforeAnythingIsSent()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        LoopbackHttpServer server;
        server.route("*", "*", ScriptedAnswer::json(200, "{}"));
        NetworkHttpClient client;
        HttpRequest request = getOf(server.url(QStringLiteral("/x")));
        request.method = "POST";
        request.body = "{}";
        request.headers.append({name, value});
        const auto outcome = runTask(client.send(request));
        const auto failure = outcome.errorAs<TransportError>();
        QVERIFY(failure.has_value());
        QVERIFY2(!failure->message().contains(QLatin1String("Bearer")), qPrintable(failure->message()));
        QCOMPARE(server.connectionCount(), 0);
        QCOMPARE(server.requestCount(), 0);
    }

    void answersInAnUnaskedEncodingAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("gzip") << QByteArray("GET") << QByteArray("Content-Encoding") << QByteArray("gzip") << false;
        QTest::newRow("br") << QByteArray("GET") << QByteArray("Content-Encoding") << QByteArray("br") << false;
        QTest::newRow("identity") << QByteArray("GET") << QByteArray("Content-Encoding") << QByteArray("identity")
                                  << true;
        QTest::newRow("gzip then chunks")
            << QByteArray("GET") << QByteArray("Transfer-Encoding") << QByteArray("gzip, chunked") << false;
        QTest::newRow("chunks") << QByteArray("GET") << QByteArray("Transfer-Encoding") << QByteArray("chunked")
                                << true;
        QTest::newRow("HEAD: no body to decode")
            << QByteArray("HEAD") << QByteArray("Content-Encoding") << QByteArray("gzip") << true;
    }
    // The caller's Accept-Encoding: gzip is replaced, and the server must see "identity", so any
    // compressed encoding in the answer was not asked for. A refused answer's error names its
    // encoding: for "gzip, chunked" that is the first item, "gzip". A HEAD answer has no body, so
    // gzip is accepted there with an empty body.
    void answersInAnUnaskedEncodingAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        LoopbackHttpServer server;
        ScriptedAnswer answer = ScriptedAnswer::json(200, R"({"ok":true})");
        answer.headers.append({header, value});
        server.route(method, "/x", answer);
        NetworkHttpClient client;
        HttpRequest request = getOf(server.url(QStringLiteral("/x")));
        request.method = method;
        request.headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip"))); // never passed on
        const auto outcome = runTask(client.send(request));
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.requests().first().header("accept-encoding"), QByteArray("identity"));
        if (accepted) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->body, method == "HEAD" ? QByteArray() : QByteArray(R"({"ok":true})"));
            return;
        }
        const auto failure = outcome.errorAs<TransportError>();
        QVERIFY(failure.has_value());
        QVERIFY2(failure->message().contains(QString::fromLatin1(value.split(',').first())),
                 qPrintable(failure->message()));
    }

    void unframedAnswerIsWholeOnlyWhenTheConnectionEndsInOrder_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("whole");
        QTest::newRow("orderly close") << int(ScriptedAnswer::End::close) << true;
        QTest::newRow("reset") << int(ScriptedAnswer::End::reset) << false;
    }
    // The answer has neither Content-Length nor chunks, so its body ends where the connection
    // ends. An orderly close yields the partial JSON as a whole body, and the closed connection is
    // not pooled; a reset may have cut the body, so it fails.
    void unframedAnswerIsWholeOnlyWhenTheConnectionEndsInOrder()
    {
        QFETCH(int, end);
        QFETCH(bool, whole);
        LoopbackHttpServer server;
        server.route("GET", "/x",
                     ScriptedAnswer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"data\":[1,2",
                                         ScriptedAnswer::End(end)));
        NetworkHttpClient client;
        const auto outcome = runTask(client.send(getOf(server.url(QStringLiteral("/x")))));
        if (whole) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->body, QByteArray("{\"data\":[1,2"));
            QCOMPARE(ConnectionPool::instance().idleCount(server.url()), 0);
            return;
        }
        QVERIFY(outcome.errorAs<TransportError>().has_value());
    }

    // Over TLS a connection cut by someone in between ends just like an orderly one; only the peer's
    // close_notify tells them apart.
    void unframedTlsAnswerNeedsCloseNotify_data()
    {
        QTest::addColumn<bool>("closeNotify");
        QTest::newRow("close_notify") << true;
        QTest::newRow("bare end of the connection") << false;
    }
    void unframedTlsAnswerNeedsCloseNotify()
    {
        QFETCH(bool, closeNotify);
        ThrowawayCa authority(QStringLiteral("talvo test authority"));
        QVERIFY(authority.isValid());
        const ThrowawayCa::Issued issued = authority.issue({QStringLiteral("IP:127.0.0.1")});
        TlsSettings::setTrustedAuthorities(QSslCertificate::fromData(authority.certificatePem()));
        const auto restore = qScopeGuard([] { TlsSettings::setTrustedAuthorities({}); });

        QSslServer server;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(issued.certificatePem));
        // The issued key is opened as an elliptic-curve key.
        configuration.setPrivateKey(QSslKey(issued.keyPem, QSsl::Ec));
        server.setSslConfiguration(configuration);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&server, closeNotify] {
            auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection());
            connect(socket, &QSslSocket::readyRead, socket, [socket, closeNotify] {
                if (!socket->readAll().contains("\r\n\r\n")) {
                    return;
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"data\":[1,2");
                socket->flush();
                // The 50 ms delay lets the written bytes reach the client before the connection
                // ends.
                QTimer::singleShot(50, socket, [socket, closeNotify] {
                    if (closeNotify) {
                        socket->disconnectFromHost();
                    } else {
                        socket->abort();
                    }
                });
            });
        });
        NetworkHttpClient client;
        const auto outcome =
            runTask(client.send(getOf(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(server.serverPort())))));
        if (closeNotify) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->body, QByteArray("{\"data\":[1,2"));
            return;
        }
        const auto failure = outcome.errorAs<TransportError>();
        QVERIFY(failure.has_value());
        QVERIFY2(failure->message().contains(QLatin1String("close_notify")), qPrintable(failure->message()));
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication; these tests need sockets and an event loop
// but no widgets.
QTEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_ConnectionPool.moc"
