/*
 * Tests ServerCircuitBreaker on a manual clock, plus the shared offline read status notifier. The
 * transitions test replays short scripts of failures, successes, probe claims, releases and clock
 * advances. After each step it compares the circuit's state and checks that isBlocked, isClosed
 * and isHalfOpen agree with it. Another test checks that the probeEnded task completes once a
 * claimed probe ends by success, failure or reset.
 */
#include "offline/OfflineReadStatus.h"
#include "offline/ServerCircuitBreaker.h"
#include "support/TaskOutcome.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {
// A fixed starting instant, so time moves only through ManualClock::advance.
const UtcTime start = sys_days{year{2025} / 3 / 1} + 8h;

// The probe is checked first, so a circuit with a claimed probe reads "probing" whatever else
// holds; "?" appears only if no predicate is true, and it fails every comparison.
QString stateOf(const ServerCircuitBreaker& circuit)
{
    const bool probing = circuit.hasProbe();
    if (probing) {
        return QStringLiteral("probing");
    }
    if (circuit.isOpen()) {
        return QStringLiteral("open");
    }
    if (circuit.isHalfOpen()) {
        return QStringLiteral("half");
    }
    return circuit.isClosed() ? QStringLiteral("closed") : QStringLiteral("?");
}

// The derived answers agree with the state in every case.
bool consistent(const ServerCircuitBreaker& circuit)
{
    const QString state = stateOf(circuit);
    // Whether a probe blocks depends on the past (a failure before it), which the script rows check.
    return (state == "probing" || circuit.isBlocked() == (state == "open")) &&
           circuit.isClosed() == (state == "closed") && circuit.isHalfOpen() == (state == "half");
}
} // namespace

class TestServerCircuitBreaker : public QObject
{
    Q_OBJECT

private slots:
    void startsClosedAndStatusStartsInitial()
    {
        QVERIFY(ServerCircuitBreaker::instance().isClosed());
        // instance() returns the same object on every call.
        QCOMPARE(&ServerCircuitBreaker::instance(), &ServerCircuitBreaker::instance());
        QCOMPARE(offlineReadStatus().value().mode, OfflineReadMode::initial);
        // The shared status starts with no section.
        QVERIFY(!offlineReadStatus().value().section);
    }

    // Steps: F failure, S success, P probe claimed, p probe refused, R probe released, +N advance N ms;
    // each step is followed by the state it must leave.
    void transitions_data()
    {
        QTest::addColumn<QStringList>("script");
        // Worked: a failure at t keeps the circuit open through t+29999 ms and half-open from
        // t+30000 ms.
        QTest::newRow("failure opens for 30 s") << QStringList{"F>open", "+29999>open", "+1>half"};
        QTest::newRow("success keeps closed") << QStringList{"S>closed", "+60000>closed"};
        // A probe can be claimed while closed, and a second claim is refused while it runs.
        QTest::newRow("probe may start while closed") << QStringList{"P>probing", "p>probing", "S>closed"};
        QTest::newRow("a probe while closed blocks nothing") << QStringList{"P>probing", "!blocked", "S>closed"};
        QTest::newRow("a probe after a failure blocks")
            << QStringList{"F>open", "+30000>half", "P>probing", "blocked", "S>closed"};
        QTest::newRow("no probe while open") << QStringList{"F>open", "p>open", "+30000>half"};
        QTest::newRow("probe answered closes")
            << QStringList{"F>open", "+30000>half", "P>probing", "p>probing", "+60000>probing", "S>closed"};
        QTest::newRow("probe failure reopens from then")
            << QStringList{"F>open", "+45000>half", "P>probing", "F>open", "+29999>open", "+1>half"};
        // A success while open closes the circuit without any probe.
        QTest::newRow("late answer closes an open circuit") << QStringList{"F>open", "+1000>open", "S>closed"};
        QTest::newRow("second failure moves the window")
            << QStringList{"F>open", "+20000>open", "F>open", "+29999>open", "+1>half"};
        QTest::newRow("released probe lets the next one try")
            << QStringList{"F>open", "+30000>half", "P>probing", "R>half", "P>probing"};
        // R1 is the first claim's owner: its probe was ended by a verdict, and another request probes now.
        QTest::newRow("only the owner ends a probe")
            << QStringList{"F>open", "+30000>half", "P>probing", "F>open", "+30000>half", "P>probing", "R1>probing",
                           "R2>half"};
    }
    void transitions()
    {
        QFETCH(QStringList, script);
        auto clock = std::make_shared<ManualClock>(start);
        // Each row builds its own circuit on its own clock instead of using the shared instance.
        ServerCircuitBreaker circuit(clock);
        QCOMPARE(stateOf(circuit), QStringLiteral("closed"));
        // Every granted ProbeId is kept in claim order, so "R<n>" can release the n-th claim.
        QList<ServerCircuitBreaker::ProbeId> claims;
        for (const QString& step : script) {
            // "blocked" and "!blocked" have no '>', so expected stays empty; their branch
            // continues before the state comparison.
            const QString action = step.section('>', 0, 0);
            const QString expected = step.section('>', 1, 1);
            if (action == "F") {
                circuit.recordFailure();
            } else if (action == "S") {
                circuit.recordSuccess();
            } else if (action == "P") {
                claims.append(circuit.tryBeginProbe());
                QVERIFY2(claims.last(), qPrintable(step));
            } else if (action == "p") {
                QVERIFY2(!circuit.tryBeginProbe(), qPrintable(step));
            } else if (action.startsWith("R")) {
                // "R" releases the latest claim; "R2" releases claims.at(1).
                circuit.releaseProbe(action == "R" ? claims.last() : claims.at(action.mid(1).toInt() - 1));
            } else if (action == "blocked" || action == "!blocked") {
                QCOMPARE(circuit.isBlocked(), action == "blocked");
                continue;
            } else {
                // Every other action is "+N"; mid(1) drops the '+' and leaves N milliseconds.
                clock->advance(milliseconds(action.mid(1).toLongLong()));
            }
            QCOMPARE(stateOf(circuit), expected);
            QVERIFY2(consistent(circuit), qPrintable(step));
        }
    }

    void probeEndedWaitsForTheProbe_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("success") << "S";
        QTest::newRow("failure") << "F";
        QTest::newRow("reset") << "X";
    }
    void probeEndedWaitsForTheProbe()
    {
        QFETCH(QString, end);
        ServerCircuitBreaker circuit(std::make_shared<ManualClock>(start));
        // With no probe claimed, the task is ready at once.
        QVERIFY(runTask(circuit.probeEnded()).ok()); // no probe: at once
        QVERIFY(circuit.tryBeginProbe());
        auto waiting = circuit.probeEnded();
        QVERIFY(!waiting.isReady());
        // The probe ends 10 ms later from the timer, so the wait below completes only through that
        // ending.
        QTimer::singleShot(10ms, &circuit, [&] {
            if (end == "S") {
                circuit.recordSuccess();
            } else if (end == "F") {
                circuit.recordFailure();
            } else {
                circuit.reset();
            }
        });
        QVERIFY(runTask(std::move(waiting)).ok());
        // Each of the three endings leaves no probe claimed.
        QVERIFY(!circuit.hasProbe());
    }

    void everySetNotifies()
    {
        QSignalSpy spy(&offlineReadStatus(), &OfflineReadStatusNotifier::changed);
        const OfflineReadStatus status{OfflineReadMode::cachedStale, QStringLiteral("الطلبات"), start};
        offlineReadStatus().set(status);
        // Setting the same status twice still signals twice, so set does not skip equal values.
        offlineReadStatus().set(status);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(offlineReadStatus().value().mode, OfflineReadMode::cachedStale);
        QCOMPARE(offlineReadStatus().value().savedAt, std::optional<UtcTime>(start));
        // The second signal's argument carries the section that was set.
        QCOMPARE(spy.at(1).at(0).value<OfflineReadStatus>().section, std::optional<QString>("الطلبات"));
    }
};

QTEST_GUILESS_MAIN(TestServerCircuitBreaker)
#include "tst_ServerCircuitBreaker.moc"
