/*
 * Tests the serial GPS path in two layers: NmeaFixReader is fed checksummed NMEA lines directly,
 * and SerialNmeaGeolocation reads the same lines from a PtyGpsReceiver over a pseudo-terminal.
 * Each reader test adds one epoch's sentences, then calls flush() and checks the fix's usability,
 * accuracy, position and UTC time. The port tests time currentPosition() so they can tell an
 * immediate answer from one given only at the limit. Every epoch reports latitude 3318.9120 N and
 * longitude 04425.3140 E, i.e. 33 + 18.912/60 = 33.3152 and 44 + 25.314/60 = 44.4219 degrees.
 */
#include "NmeaFixReader.h"
#include "PtyGpsReceiver.h"
#include "SerialNmeaGeolocation.h"
#include "core/IsoTime.h"
#include "support/TaskOutcome.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

using Line = PtyGpsReceiver::Line;
// Registers the list type so QTest data columns can carry whole epochs of lines.
Q_DECLARE_METATYPE(QList<talvo::test::PtyGpsReceiver::Line>)

// The serial GPS path for real: a pseudo-terminal pair stands for the receiver's port.
class TestSerialGps : public QObject
{
    Q_OBJECT

private slots:
    void checksums_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        const QByteArray gga = "GPGGA,091502.00,3318.9120,N,04425.3140,E,1,09,0.9,41.0,M,-21.0,M,,";
        QTest::newRow("right") << PtyGpsReceiver::sentence(gga) << true;
        QTest::newRow("wrong") << PtyGpsReceiver::corrupted(gga) << false;
        // A dollar sign and body with no "*hh" suffix at all.
        QTest::newRow("missing") << "$" + gga << false;
        QByteArray lowerCase = PtyGpsReceiver::sentence("GPGGA,091502.00,3318.9120,N,04425.3140,E,1,09,0.9,41.0,M,,M,,");
        // Lower-cases only the last two characters, the hex digits after '*', which must still be
        // accepted.
        lowerCase = lowerCase.left(lowerCase.size() - 2) + lowerCase.right(2).toLower();
        QTest::newRow("lower-case hex digits") << lowerCase << true;
        // Dropping the last character leaves a single hex digit after '*'.
        QTest::newRow("cut short") << PtyGpsReceiver::sentence(gga).chopped(1) << false;
        QTest::newRow("known sentence") << QByteArray("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39") << true;
    }
    void checksums()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QCOMPARE(NmeaFixReader::hasValidChecksum(line), valid);
    }

    void readerAccuracy_data()
    {
        QTest::addColumn<QList<talvo::test::PtyGpsReceiver::Line>>("lines");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<double>("accuracy");
        // With GST error terms the accuracy is sqrt(2.4² + 1.8²) = sqrt(5.76 + 3.24) = 3.0 m
        // instead of the HDOP estimate.
        QTest::newRow("GST: root of the variances") << PtyGpsReceiver::epoch(1, 9, 0.9, 2.4, 1.8) << true << 3.0;
        // Without GST the accuracy is HDOP times 5 m: 0.9 × 5 = 4.5.
        QTest::newRow("HDOP x 5 m") << PtyGpsReceiver::epoch(1, 9, 0.9) << true << 4.5;
        QTest::newRow("differential") << PtyGpsReceiver::epoch(2, 12, 0.6) << true << 3.0;
        // 30 × 5 = 150 m is still a usable fix; rejecting it for its accuracy is left to the
        // caller.
        QTest::newRow("poor HDOP") << PtyGpsReceiver::epoch(1, 5, 30.0) << true << 150.0;
        // Quality 1 but only three satellites is not usable, though the accuracy is still computed
        // (1.0 × 5).
        QTest::newRow("three satellites") << PtyGpsReceiver::epoch(1, 3, 1.0) << false << 5.0;
        QTest::newRow("no fix") << PtyGpsReceiver::epoch(0, 0, 99.9) << false << 499.5;
        // Quality 6 (estimated) gives an accuracy but never a usable fix.
        QTest::newRow("estimated (dead reckoning)") << PtyGpsReceiver::epoch(6, 9, 0.9) << false << 4.5;
        // HDOP 0 without GST yields accuracy 0 and an unusable fix.
        QTest::newRow("no HDOP, no GST") << PtyGpsReceiver::epoch(1, 9, 0.0) << false << 0.0;
    }
    void readerAccuracy()
    {
        QFETCH(QList<talvo::test::PtyGpsReceiver::Line>, lines);
        QFETCH(bool, usable);
        QFETCH(double, accuracy);
        NmeaFixReader reader;
        const UtcTime received = *parseIsoTime(QStringLiteral("2026-03-01T09:15:03.000Z"));
        for (const Line& line : lines) {
            QByteArray body = line.body;
            // The epoch's lines carry a "TIME" placeholder; addLine must return a false value for
            // every line, so the fix comes only from flush().
            QVERIFY(!reader.addLine(PtyGpsReceiver::sentence(body.replace("TIME", "091502.00")), received));
        }
        const std::optional<NmeaFix> fix = reader.flush();
        QVERIFY(fix);
        QCOMPARE(fix->isUsable(), usable);
        QVERIFY(qAbs(fix->accuracyMeters - accuracy) < 1e-9);
        QVERIFY(qAbs(fix->latitude - 33.3152) < 1e-9);
        QVERIFY(qAbs(fix->longitude - 44.4219) < 1e-9);
        // The epoch's 09:15:02 is used, not the 09:15:03 arrival time.
        QCOMPARE(formatIsoUtc(fix->time), QStringLiteral("2026-03-01T09:15:02.000Z"));
        QVERIFY(!fix->simulated);
    }

    // A receiver that sends garbage with a right checksum (or a line that mangles it) must not become a precise
    // fix: every one of these epochs is read as no position at all.
    void readerRefusesImpossibleValues_data()
    {
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("position");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("capturedAt");
        const QByteArray time = "091502.00";
        const QByteArray position = "3318.9120,N,04425.3140,E";
        const QByteArray date = "010326";
        QTest::newRow("sound") << time << position << date << true << QStringLiteral("2026-03-01T09:15:02.000Z");
        // Seven fractional digits are rounded to microseconds: .1234567 becomes .123457.
        QTest::newRow("long fraction of a second") << QByteArray("091502.1234567") << position << date << true
                                                   << QStringLiteral("2026-03-01T09:15:02.123457Z");
        // Without an RMC date the fix takes its time from the arrival time passed to addLine.
        QTest::newRow("no date yet: arrival time") << time << position << QByteArray() << true
                                                   << QStringLiteral("2026-03-01T09:15:03.000Z");
        QTest::newRow("latitude 48nan") << time << QByteArray("48nan,N,04425.3140,E") << date << false << QString();
        // 99 + 59/60 is about 99.98 degrees, beyond the ±90 latitude range.
        QTest::newRow("latitude 9959.000 (99.98)") << time << QByteArray("9959.000,N,04425.3140,E") << date << false
                                                   << QString();
        // 180 + 30/60 = 180.5 degrees, beyond the ±180 longitude range.
        QTest::newRow("longitude 18030.000 (180.5)") << time << QByteArray("3318.9120,N,18030.000,W") << date << false
                                                     << QString();
        QTest::newRow("sign in the degrees") << time << QByteArray("-318.9120,N,04425.3140,E") << date << false
                                             << QString();
        QTest::newRow("sign in the minutes") << time << QByteArray("3318.9120,N,044-5.3140,E") << date << false
                                             << QString();
        QTest::newRow("exponent in the minutes") << time << QByteArray("331.5e1,N,04425.3140,E") << date << false
                                                 << QString();
        QTest::newRow("infinite longitude") << time << QByteArray("3318.9120,N,044inf,E") << date << false << QString();
        QTest::newRow("exponent in the time") << QByteArray("091502.5e15") << position << date << false << QString();
        QTest::newRow("sign in the time") << QByteArray("0915-2.00") << position << date << false << QString();
        QTest::newRow("letters in the time") << QByteArray("0915O2.00") << position << date << false << QString();
        QTest::newRow("sign in the date") << time << position << QByteArray("+10326") << false << QString();
        // ddmmyy 310226 names 31 February, which does not exist.
        QTest::newRow("31 February") << time << position << QByteArray("310226") << false << QString();
    }
    void readerRefusesImpossibleValues()
    {
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, position);
        QFETCH(QByteArray, date);
        QFETCH(bool, usable);
        QFETCH(QString, capturedAt);
        NmeaFixReader reader;
        const UtcTime received = *parseIsoTime(QStringLiteral("2026-03-01T09:15:03.000Z"));
        reader.addLine(PtyGpsReceiver::sentence("GPGGA," + time + "," + position + ",1,09,0.9,41.0,M,-21.0,M,,"),
                       received);
        // An empty date means no RMC is sent, so only GGA reaches the reader.
        if (!date.isEmpty()) {
            reader.addLine(PtyGpsReceiver::sentence("GPRMC," + time + ",A," + position + ",0.0,0.0," + date + ",,,A"),
                           received);
        }
        const std::optional<NmeaFix> fix = reader.flush();
        QVERIFY(fix);
        QCOMPARE(fix->isUsable(), usable);
        if (usable) {
            QCOMPARE(formatIsoUtc(fix->time), capturedAt);
            // Only usable fixes are checked further; refused ones need not carry a position.
            QVERIFY(std::isfinite(fix->latitude) && qAbs(fix->latitude) <= 90);
        }
    }

    void receiverOverThePort_data()
    {
        QTest::addColumn<QList<talvo::test::PtyGpsReceiver::Line>>("lines");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("hasFix");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<bool>("atOnce");
        // A good fix is expected well before the 5000 ms limit (atOnce).
        QTest::newRow("good fix") << PtyGpsReceiver::epoch(1, 9, 0.9, 2.4, 1.8) << 5000 << true << 3.0 << false
                                  << true;
        // The best of what came is given at the limit; the capture screen refuses it with its accuracy.
        QTest::newRow("poor HDOP") << PtyGpsReceiver::epoch(1, 5, 30.0) << 1500 << true << 150.0 << false << false;
        // For rows without a fix the accuracy and simulated columns are never read.
        QTest::newRow("no fix") << PtyGpsReceiver::epoch(0, 0, 99.9) << 1200 << false << 0.0 << false << false;
        QTest::newRow("too few satellites") << PtyGpsReceiver::epoch(1, 3, 1.0) << 1200 << false << 0.0 << false
                                            << false;
        QList<Line> corrupt = PtyGpsReceiver::epoch(1, 9, 0.9);
        for (Line& line : corrupt) {
            line.corrupt = true;
        }
        // Every line has a bad checksum, so nothing is accepted and the call runs to its limit
        // with no position.
        QTest::newRow("checksum errors") << corrupt << 1200 << false << 0.0 << false << false;
        // Quality 8 (simulator) gives an immediate fix flagged as simulated, accuracy 0.9 × 5 =
        // 4.5.
        QTest::newRow("simulator") << PtyGpsReceiver::epoch(8, 9, 0.9) << 5000 << true << 4.5 << true << true;
        QTest::newRow("silent receiver") << QList<Line>() << 1200 << false << 0.0 << false << false;
    }
    void receiverOverThePort()
    {
        QFETCH(QList<talvo::test::PtyGpsReceiver::Line>, lines);
        QFETCH(int, limitMs);
        QFETCH(bool, hasFix);
        QFETCH(double, accuracy);
        QFETCH(bool, simulated);
        QFETCH(bool, atOnce);
        PtyGpsReceiver receiver;
        // The pseudo-terminal must have opened, or portName() gives the geolocation nothing to
        // read.
        QVERIFY(receiver.isOpen());
        receiver.setEpoch(lines);
        receiver.start(150);
        SerialNmeaGeolocation gps(receiver.portName(), 9600, {});
        // An opened serial receiver reports the service on, while-in-use permission and precise
        // (not approximate) positions.
        QVERIFY(runTask(gps.isLocationServiceEnabled()).value.value());
        QCOMPARE(runTask(gps.checkPermission()).value.value(), LocationPermission::whileInUse);
        QVERIFY(!runTask(gps.isApproximateOnly()).value.value());
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = runTask(gps.currentPosition(std::chrono::milliseconds(limitMs)));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->has_value(), hasFix);
        if (atOnce) {
            // An immediate answer must arrive in under half the limit, e.g. under 2500 ms of 5000.
            QVERIFY(elapsed.elapsed() < limitMs / 2);
        } else {
            // Otherwise the call must have waited at least 90% of the limit: 1200 × 9 / 10 = 1080
            // ms.
            QVERIFY(elapsed.elapsed() >= limitMs * 9 / 10);
        }
        if (hasFix) {
            const PositionFix& fix = **outcome.value;
            QVERIFY(qAbs(fix.accuracyMeters - accuracy) < 1e-9);
            QCOMPARE(fix.simulated, simulated);
            QVERIFY(qAbs(fix.latitude - 33.3152) < 1e-9);
            // Only the minute is checked, since the answer may come from any epoch the receiver
            // repeated.
            QVERIFY(formatIsoUtc(fix.time).startsWith(QStringLiteral("2026-03-01T09:15:")));
        }
    }

    void receiverThatStopsTalking()
    {
        PtyGpsReceiver receiver;
        receiver.setEpoch(PtyGpsReceiver::epoch(1, 9, 0.9));
        SerialNmeaGeolocation gps(receiver.portName(), 4800, {});
        // It spoke before anyone listened, then fell silent: old sentences are not a current position.
        receiver.writeRaw(PtyGpsReceiver::sentence(
                              "GPGGA,091502.00,3318.9120,N,04425.3140,E,1,09,0.9,41.0,M,-21.0,M,,") +
                          "\r\n");
        // A sentence written before the request is stale, so the 800 ms call returns no position.
        QVERIFY(!runTask(gps.currentPosition(800ms)).value.value());
        // Talking again, then silent for good after a poor fix: the poor fix is all there is.
        receiver.setEpoch(PtyGpsReceiver::epoch(1, 6, 25.0));
        receiver.start(100);
        // Stops the receiver after 350 ms, leaving only the epochs sent before then.
        QTimer::singleShot(350, [&receiver] { receiver.stop(); });
        const auto outcome = runTask(gps.currentPosition(1500ms));
        QVERIFY(outcome.value->has_value());
        // The only epoch seen has HDOP 25, so its accuracy is 25 × 5 = 125 m, returned at the
        // limit.
        QCOMPARE((*outcome.value)->accuracyMeters, 125.0);
    }

    void missingPortMeansServicesOff()
    {
        // A port path that cannot be opened, with a callback that returns false.
        SerialNmeaGeolocation gps(QStringLiteral("/dev/talvo-no-such-gps"), 9600, [] { return false; });
        QVERIFY(!runTask(gps.isLocationServiceEnabled()).value.value());
        // With no port the call still completes, just without a position.
        QVERIFY(!runTask(gps.currentPosition(300ms)).value.value());
        QVERIFY(!runTask(gps.openLocationSettings()).value.value());
    }
};

// Runs the tests with a non-GUI application object, since only the event loop and serial I/O are
// needed.
QTEST_GUILESS_MAIN(TestSerialGps)
#include "tst_SerialGps.moc"
