/*
 * Tests ReachabilityMonitor against a loopback HTTP server with scripted answers and a fake
 * connectivity service. Each test points a monitor at the server's /api/v1 URL, and construction
 * starts a probe at once. The tests then wait with QTRY macros for isProbing to clear before they
 * read isReachable, hasNetwork and nextProbeInMs. Connection changes are pushed through
 * FakeConnectivity::change, and its query count shows whether a probe ran.
 */
#include "offline/ReachabilityMonitor.h"
#include "support/FakeConnectivity.h"
#include "support/LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

namespace {
// A connectivity service that fails with something that is no std::exception.
class ThrowingConnectivity : public FakeConnectivity
{
public:
    // Throws an int rather than a std::exception, so the monitor has to catch every kind of
    // exception and still plan its next probe, as probeThatThrowsAnythingPlansTheNext checks.
    QList<ConnectionKind> currentConnections() override { throw 42; }
};
} // namespace

class TestReachabilityMonitor : public QObject
{
    Q_OBJECT

private slots:
    // 100 to 499 means the service answers; 500 and above, failures and time-outs mean it does not.
    void probeVerdicts_data()
    {
        QTest::addColumn<int>("status");
        // The kind is carried as an int and cast back to ScriptedAnswer::Kind in probeVerdicts;
        // status only matters for Answer rows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200") << 200 << int(ScriptedAnswer::Kind::Answer) << true;
        QTest::newRow("401") << 401 << int(ScriptedAnswer::Kind::Answer) << true;
        QTest::newRow("404") << 404 << int(ScriptedAnswer::Kind::Answer) << true;
        QTest::newRow("405") << 405 << int(ScriptedAnswer::Kind::Answer) << true;
        // The 499 and 500 rows bracket the cut-off between an answering and a failing service.
        QTest::newRow("499") << 499 << int(ScriptedAnswer::Kind::Answer) << true;
        QTest::newRow("500") << 500 << int(ScriptedAnswer::Kind::Answer) << false;
        QTest::newRow("503") << 503 << int(ScriptedAnswer::Kind::Answer) << false;
        QTest::newRow("closed") << 0 << int(ScriptedAnswer::Kind::CloseWithoutAnswer) << false;
        // This row only finishes in time because probeVerdicts gives the monitor a 300 ms probe
        // time-out.
        QTest::newRow("silent past the probe time-out") << 0 << int(ScriptedAnswer::Kind::NeverAnswer) << false;
    }
    void probeVerdicts()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(bool, reachable);
        LoopbackHttpServer server;
        ScriptedAnswer answer;
        answer.kind = ScriptedAnswer::Kind(kind);
        answer.status = status;
        server.route("HEAD", "*", answer);
        auto connectivity = std::make_shared<FakeConnectivity>();
        // A short probe time-out, so that the silent row does not wait out the program's.
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity, nullptr, 300ms);
        // The 4000 ms limit leaves room for the 300 ms time-out of the silent row.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isProbing(), 4000);
        QCOMPARE(monitor.isReachable(), reachable);
        QVERIFY(monitor.hasNetwork());
        // The next probe follows after 30 s while reachable, 5 s while not (a coarse timer may add 5 %).
        const int next = monitor.nextProbeInMs();
        // Worked bounds: 30000 ms plus 5 % is 31500, and 5000 ms plus 5 % is 5250; the lower bound
        // of 25000 allows for time spent since the timer was set.
        QVERIFY2(reachable ? next > 25000 && next <= 31500 : next > 0 && next <= 5250, qPrintable(QString::number(next)));
    }

    void probeSendsHeadWithTimestampAndNoToken()
    {
        LoopbackHttpServer server;
        server.route("HEAD", "*", ScriptedAnswer::json(200, {}));
        auto connectivity = std::make_shared<FakeConnectivity>();
        // Taken before construction, because the constructor already sends the probe whose
        // timestamp is checked.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity);
        QTRY_COMPARE(server.requestCount(), 1);
        const RecordedRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("HEAD"));
        QCOMPARE(request.path(), QByteArray("/api/v1"));
        // If the target had no '?', indexOf gives -1, mid(0) returns the whole target, and the
        // startsWith check below fails.
        const QByteArray query = request.target.mid(request.target.indexOf('?') + 1);
        QVERIFY(query.startsWith("_talvo_mobile_reachability="));
        // The stamp must be milliseconds since the epoch, taken between construction and now.
        const qint64 stamp = query.mid(query.indexOf('=') + 1).toLongLong();
        QVERIFY(stamp >= before && stamp <= QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        // The probe carries no token.
        QVERIFY(request.header("authorization").isEmpty());
    }

    void withoutNetworkNothingIsSent()
    {
        LoopbackHttpServer server;
        // Only ConnectionKind::none is reported, so the monitor must decide offline without
        // sending anything.
        auto connectivity = std::make_shared<FakeConnectivity>(QList<ConnectionKind>{ConnectionKind::none});
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity);
        QTRY_VERIFY(!monitor.isProbing());
        QVERIFY(!monitor.hasNetwork());
        QVERIFY(!monitor.isReachable());
        QCOMPARE(server.requestCount(), 0);
    }

    // A real change probes at once; the platform repeating the same list does not.
    void connectionChangesProbeUnlessRepeated()
    {
        LoopbackHttpServer server;
        server.route("HEAD", "*", ScriptedAnswer::json(200, {}));
        auto connectivity = std::make_shared<FakeConnectivity>();
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity);
        QTRY_VERIFY(monitor.isReachable());
        // Attached after the first reachable verdict, so the count covers only the changes below.
        QSignalSpy changed(&monitor, &ReachabilityMonitor::changed);

        // Losing the network flips reachability without a request and emits changed exactly once.
        connectivity->change({ConnectionKind::none});
        QTRY_VERIFY(!monitor.isReachable());
        QVERIFY(!monitor.hasNetwork());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!monitor.isProbing());
        const int queries = connectivity->queries();
        // A change is handled as it is told and a probe asks for the connections before its first wait, so a
        // probe for the repeat would have asked by now.
        connectivity->change({ConnectionKind::none});
        // An unchanged query count shows that the repeated list started no probe.
        QCOMPARE(connectivity->queries(), queries);

        // Wi-Fi is a real change, so a probe runs, reachability returns and changed fires a second
        // time.
        connectivity->change({ConnectionKind::wifi});
        QTRY_VERIFY(monitor.isReachable());
        QCOMPARE(changed.count(), 2);
    }

    void probeThatThrowsAnythingPlansTheNext()
    {
        LoopbackHttpServer server;
        // No route is set, but the throwing connectivity fails before any request is sent.
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(),
                                    std::make_shared<ThrowingConnectivity>());
        QTRY_VERIFY(!monitor.isProbing());
        QVERIFY(!monitor.isReachable());
        // A positive delay shows a next probe was planned despite the throw.
        QVERIFY(monitor.nextProbeInMs() > 0);
    }

    void oneProbeAtATime()
    {
        LoopbackHttpServer server;
        ScriptedAnswer slow = ScriptedAnswer::json(200, {});
        // The 300 ms delay keeps the first probe in flight while probe() and the change arrive.
        slow.delayBeforeHeadersMs = 300;
        server.route("HEAD", "*", slow);
        auto connectivity = std::make_shared<FakeConnectivity>();
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity);
        QVERIFY(monitor.isProbing());
        monitor.probe();
        connectivity->change({ConnectionKind::wifi});
        QTRY_VERIFY(!monitor.isProbing());
        // Neither the explicit probe nor the change added a second request.
        QCOMPARE(server.requestCount(), 1);
    }

    void disposedMonitorStaysQuiet()
    {
        LoopbackHttpServer server;
        ScriptedAnswer slow = ScriptedAnswer::json(200, {});
        slow.delayBeforeHeadersMs = 200;
        server.route("HEAD", "*", slow);
        auto connectivity = std::make_shared<FakeConnectivity>();
        ReachabilityMonitor monitor(server.url(QStringLiteral("/api/v1")).toString(), connectivity);
        QSignalSpy changed(&monitor, &ReachabilityMonitor::changed);
        // Disposed straight after construction, while the delayed first request is still in
        // flight.
        monitor.dispose();
        // Dispose removes the monitor's listener from the connectivity service.
        QCOMPARE(connectivity->listenerCount(), 0);
        QTRY_COMPARE(server.requestCount(), 1);
        // The request still reaches the server and is answered, yet the disposed monitor emits
        // nothing and plans no further probe, reported as -1.
        QVERIFY(server.waitForAnswers());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(monitor.nextProbeInMs(), -1);
    }
};

QTEST_MAIN(TestReachabilityMonitor)
#include "tst_ReachabilityMonitor.moc"
