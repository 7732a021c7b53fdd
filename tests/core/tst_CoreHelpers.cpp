/*
 * Checks two core helpers against fixed expectations: the 64-bit FNV-1a scope digest, in its UTF-8
 * byte form and its UTF-16 code-unit form, and the conversion between UTC instants and ISO 8601
 * text. Formatting and parsing are tested as a round trip, so each formatted row must also parse
 * back to the same microsecond.
 */
#include "core/Fnv1a.h"
#include "core/IsoTime.h"

#include <QTest>

using namespace talvo;
using namespace std::chrono;

class TestCoreHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Each digest is expected as 16 lowercase hex characters.
    void scopeHashKnownValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << "cbf29ce484222325";
        QTest::newRow("a") << "a" << "af63dc4c8601ec8c";
        QTest::newRow("foobar") << "foobar" << "85944171f73967e8";
    }
    void scopeHashKnownValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(scopeHash(text), digest);
    }

    // For ASCII text each UTF-16 code unit has the same value as its single UTF-8 byte, so both
    // forms feed identical numbers into the hash and hex16 must print the same digest.
    void utf16DigestEqualsByteDigestForAscii()
    {
        const QString text = QStringLiteral("warehouse|5|17|authoritative|inventory.view|orders.view");
        QCOMPARE(hex16(fnv1a64Utf16(text)), scopeHash(text));
    }

    void utf16DigestFoldsWholeCodeUnits()
    {
        // Arabic letters are one unit each but two UTF-8 bytes, so the two forms must differ.
        const QString text = QStringLiteral("مذخر");
        QVERIFY(hex16(fnv1a64Utf16(text)) != scopeHash(text));
    }

    void formatsIsoUtc_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        // base is a whole second counted in microseconds since the epoch; the rows add sub-second
        // parts to it.
        const qint64 base = duration_cast<microseconds>((sys_days{2025y / March / 1} + 9h + 15min + 2s).time_since_epoch()).count();
        // Three fraction digits are written when the microseconds are a multiple of 1000 (114000
        // gives .114, zero gives .000), six otherwise (114250 gives .114250, 1 gives .000001).
        QTest::newRow("milliseconds") << base + 114000 << "2025-03-01T09:15:02.114Z";
        QTest::newRow("whole second") << base << "2025-03-01T09:15:02.000Z";
        QTest::newRow("microseconds") << base + 114250 << "2025-03-01T09:15:02.114250Z";
        QTest::newRow("one microsecond") << base + 1 << "2025-03-01T09:15:02.000001Z";
    }
    void formatsIsoUtc()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        const UtcTime time{microseconds{micros}};
        QCOMPARE(formatIsoUtc(time), text);
        QCOMPARE(parseIsoTime(text), std::optional<UtcTime>(time));
    }

    void parsesIsoForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("asUtc");
        QTest::newRow("Z") << "2025-03-01T09:15:02.114Z" << true << "2025-03-01T09:15:02.114Z";
        // An offset is subtracted to reach UTC, so 12:15:02 at +03:00 becomes 09:15:02Z; text
        // without a zone is read as UTC.
        QTest::newRow("offset") << "2025-03-01T12:15:02+03:00" << true << "2025-03-01T09:15:02.000Z";
        QTest::newRow("no zone") << "2025-03-01T09:15:02" << true << "2025-03-01T09:15:02.000Z";
        // Digits past six are dropped, not rounded: .123456789 keeps .123456.
        QTest::newRow("nine digits") << "2025-03-01T09:15:02.123456789Z" << true << "2025-03-01T09:15:02.123456Z";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("words") << "yesterday" << false << "";
        // Fields are checked against the calendar, so month 13, February 30 and hour 24 are all
        // rejected.
        QTest::newRow("bad month") << "2025-13-01T09:15:02Z" << false << "";
        QTest::newRow("bad day") << "2025-02-30T09:15:02Z" << false << "";
        QTest::newRow("bad hour") << "2025-02-03T24:15:02Z" << false << "";
    }
    void parsesIsoForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, asUtc);
        const auto parsed = parseIsoTime(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(formatIsoUtc(*parsed), asUtc);
        }
    }
};

QTEST_GUILESS_MAIN(TestCoreHelpers)
#include "tst_CoreHelpers.moc"
