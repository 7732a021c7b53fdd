/*
 * Tests KeychainSecureStore against the system keyring it actually reaches. initTestCase first
 * writes a probe key and waits at most 20 s for the answer. It then skips or fails the whole case
 * depending on keyringRequired. Every key a test uses gets a per-run UUID prefix through key() and
 * is recorded in m_written before it is written, so cleanupTestCase can remove it even after a
 * failure. The tests cover round-trips of many sizes and scripts, overwrite and removal, and how
 * reads already in flight or read ahead by readAhead relate to writes and removals asked
 * afterwards.
 */
#include "platform/SecureStoreError.h"
#include "plugins/securestore/KeychainSecureStore.h"
#include "support/TaskOutcome.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

// Lets std::optional<QString> serve as a QTest data column, as the afterChange columns of the
// in-flight and read-ahead tests do.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Inside scripts/with-keyring (TALVO_IN_KEYRING=1) or on CI the keyring must be there: its absence is a failure.
bool keyringRequired()
{
    // CI counts only when it equals exactly "true", while TALVO_IN_KEYRING counts whenever it is
    // set, whatever its value.
    return qEnvironmentVariable("CI") == QLatin1String("true") || qEnvironmentVariableIsSet("TALVO_IN_KEYRING");
}

// Builds a string of exactly `bytes` ASCII characters, so its UTF-8 size equals its length.
QString bytesLong(int bytes)
{
    QString text(bytes, u'x');
    // Every 97th position gets a letter cycling from a to z, so a chunk dropped or reordered
    // changes the content. For example, i=0 gives 'a' and i=97 gives 'b', and i=2522 gives 'a'
    // again because (2522/97)%26 is 0.
    for (int i = 0; i < bytes; i += 97) {
        text[i] = QChar(u'a' + (i / 97) % 26);
    }
    return text;
}

} // namespace

// Each test works on keys under a prefix unique to this run and removes them when the case ends.
class TestKeychainSecureStore : public QObject
{
    Q_OBJECT

private:
    // Prefixing keeps this run's entries apart from any left over by other runs in the same
    // keyring.
    QString key(const QString& name) const { return m_prefix + name; }

    // One store shared by every test. Some tests build extra stores to check that changes through
    // another store are seen.
    KeychainSecureStore m_store;
    // Gives a prefix such as "tst-<uuid>-", so the probe key becomes "tst-<uuid>-probe".
    QString m_prefix = QStringLiteral("tst-%1-").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Names are appended before their write is asked, so cleanupTestCase also covers writes that
    // failed halfway.
    QStringList m_written;

private slots:
    void initTestCase()
    {
        // A keyring that never answers (no Secret Service on the bus) must not hang the test until CTest kills it.
        auto probe = captureOutcome(m_store.write(key(QStringLiteral("probe")), QStringLiteral("probe")));
        // Stays empty until the probe's continuation runs. An empty value after the loop means the
        // timer ended the wait.
        std::optional<Outcome<Done>> outcome;
        QEventLoop loop;
        // The continuation stores the result and ends the loop as soon as the keyring answers, so
        // a quick answer does not wait for the timer.
        probe.then([&](Outcome<Done> result) {
            outcome = result;
            loop.quit();
        });
        // Bounds the wait. If no answer comes, the loop quits after 20 s and outcome is still
        // empty.
        QTimer::singleShot(20s, &loop, &QEventLoop::quit);
        // If the continuation already ran before this point, exec is skipped, because nothing else
        // would quit the loop until the timer fired.
        if (!outcome) {
            loop.exec();
        }
        QString problem;
        if (!outcome) {
            problem = QStringLiteral("the keyring did not answer within 20 s");
        } else if (!outcome->ok()) {
            const auto error = outcome->errorAs<SecureStoreError>();
            // A failure that carries no SecureStoreError is still reported, with a generic reason.
            problem = error ? error->reason() : QStringLiteral("unexpected failure");
        }
        if (!problem.isEmpty()) {
            if (keyringRequired()) {
                // QFAIL returns from initTestCase, so the QSKIP below is reached only where the
                // keyring is optional.
                QFAIL(qPrintable(QStringLiteral("keyring unreachable: ") + problem));
            }
            QSKIP(qPrintable(QStringLiteral("no unlocked keyring (run under scripts/with-keyring): ") + problem));
        }
        // The probe key is recorded only after a successful write. On the skip or fail paths,
        // control has already left initTestCase.
        m_written.append(key(QStringLiteral("probe")));
    }

    void cleanupTestCase()
    {
        for (const QString& written : std::as_const(m_written)) {
            // The results are ignored: removing a key that is absent counts as success, as
            // overwriteAndRemove checks.
            runTask(m_store.remove(written));
        }
    }

    void writesAndReadsBack_data()
    {
        QTest::addColumn<QString>("value");
        // Each row's tag also becomes its key suffix, so the rows never share an entry.
        QTest::newRow("token") << QStringLiteral("41|pKx8ZzQwS2vYbQ");
        QTest::newRow("arabic") << QStringLiteral(R"({"user":{"name":"أحمد الصيدلاني"},"token":"t"})");
        // An empty value must read back as a present empty string, not as a missing key.
        QTest::newRow("empty") << QString();
        // These three rows sit one byte below, at and above 2,560 bytes, so behaviour that changes
        // at that size is exercised on both sides.
        QTest::newRow("2,559 bytes") << bytesLong(2559);
        QTest::newRow("2,560 bytes") << bytesLong(2560);
        QTest::newRow("2,561 bytes") << bytesLong(2561);
        QTest::newRow("64 KiB") << bytesLong(64 * 1024);
        // 32,768 characters of U+0645 encode to 65,536 UTF-8 bytes, the same byte size as the
        // ASCII 64 KiB row but half the character count.
        QTest::newRow("64 KiB of arabic") << QString(32 * 1024, QChar(0x0645)); // two UTF-8 bytes each
    }
    void writesAndReadsBack()
    {
        QFETCH(QString, value);
        // Each data row writes its own key, so no row can read back a value left by a previous
        // row.
        const QString name = key(QString::fromLatin1(QTest::currentDataTag()));
        m_written.append(name);
        QVERIFY(runTask(m_store.write(name, value)).ok());
        const auto read = runTask(m_store.read(name));
        QVERIFY(read.ok());
        // The value must come back whole and unchanged, with empty strings and large strings
        // included.
        QCOMPARE(*read.value, std::optional<QString>(value));
    }

    void overwriteAndRemove()
    {
        const QString name = key(QStringLiteral("overwrite"));
        const QString other = key(QStringLiteral("other"));
        m_written << name << other;
        QVERIFY(runTask(m_store.write(name, QStringLiteral("first"))).ok());
        // A second key written in between must survive both the overwrite and the removal of the
        // first.
        QVERIFY(runTask(m_store.write(other, QStringLiteral("kept"))).ok());
        QVERIFY(runTask(m_store.write(name, QStringLiteral("second"))).ok());
        // The later write replaces the earlier value instead of failing or keeping the old one.
        QCOMPARE(*runTask(m_store.read(name)).value, std::optional<QString>(QStringLiteral("second")));

        QVERIFY(runTask(m_store.remove(name)).ok());
        // After removal, a read succeeds with an empty optional, not with an error.
        QCOMPARE(*runTask(m_store.read(name)).value, std::optional<QString>());
        QCOMPARE(*runTask(m_store.read(other)).value, std::optional<QString>(QStringLiteral("kept")));
        // Removing what is not there is not a failure: sign-out deletes keys that may never have been written.
        QVERIFY(runTask(m_store.remove(name)).ok());
    }

    // Reads of one key asked together may share one keychain job; a write or removal asked after a read started,
    // through this store or another of the process, is seen by every later read, never hidden by the earlier one
    // still in flight.
    void readsInFlightAndLaterChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("throughOther");
        QTest::addColumn<std::optional<QString>>("afterChange");
        // With no change, the later read also sees "first". This row is the baseline that the
        // others change.
        QTest::newRow("reads only") << QString() << false << std::optional<QString>(QStringLiteral("first"));
        QTest::newRow("write") << QStringLiteral("write") << false << std::optional<QString>(QStringLiteral("second"));
        QTest::newRow("removal") << QStringLiteral("remove") << false << std::optional<QString>();
        QTest::newRow("write through another store")
            << QStringLiteral("write") << true << std::optional<QString>(QStringLiteral("second"));
        QTest::newRow("removal through another store") << QStringLiteral("remove") << true << std::optional<QString>();
    }
    void readsInFlightAndLaterChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, throughOther);
        QFETCH(std::optional<QString>, afterChange);
        KeychainSecureStore other;
        // Picks whether the change goes through the same store as the reads or through a second
        // store of the process.
        KeychainSecureStore& changer = throughOther ? other : m_store;
        // The tag makes a fresh key per row, so no row sees another row's value.
        const QString name = key(QStringLiteral("in-flight-") + QString::fromLatin1(QTest::currentDataTag()));
        m_written.append(name);
        QVERIFY(runTask(m_store.write(name, QStringLiteral("first"))).ok());

        // before and alongside are asked for the same key before any change, so they may share one
        // keychain job.
        auto before = captureOutcome(m_store.read(name));
        auto alongside = captureOutcome(m_store.read(name));
        std::optional<QCoro::Task<Outcome<Done>>> changing;
        if (change == QLatin1String("write")) {
            changing = captureOutcome(changer.write(name, QStringLiteral("second")));
        } else if (change == QLatin1String("remove")) {
            changing = captureOutcome(changer.remove(name));
        }
        // after is asked only once the change has been asked, so it must reflect that change.
        auto after = captureOutcome(m_store.read(name));

        // The awaits follow the asking order. Both early reads must still report "first", even
        // though the change may already have finished.
        const auto beforeRead = QCoro::waitFor(std::move(before));
        const auto alongsideRead = QCoro::waitFor(std::move(alongside));
        if (changing) {
            QVERIFY(QCoro::waitFor(std::move(*changing)).ok());
        }
        const auto afterRead = QCoro::waitFor(std::move(after));
        QVERIFY(beforeRead.ok() && alongsideRead.ok() && afterRead.ok());
        QCOMPARE(*beforeRead.value, std::optional<QString>(QStringLiteral("first")));
        QCOMPARE(*alongsideRead.value, std::optional<QString>(QStringLiteral("first")));
        // The read asked after the change shows the new value, or nothing after a removal.
        QCOMPARE(*afterRead.value, afterChange);
    }

    // The start-up reads its keys ahead, before anything asks for them: a read takes that answer, and a write or
    // removal asked after the read-ahead, answered or not, is seen by every later read.
    void readAheadAndLaterChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("answeredFirst");
        QTest::addColumn<std::optional<QString>>("afterChange");
        QTest::newRow("reads only") << QString() << true << std::optional<QString>(QStringLiteral("first"));
        QTest::newRow("write, read-ahead answered") << QStringLiteral("write") << true
                                                    << std::optional<QString>(QStringLiteral("second"));
        // Here the write is asked while the read-ahead may still be running, so a stale answer
        // arriving later must not win.
        QTest::newRow("write, read-ahead in flight") << QStringLiteral("write") << false
                                                     << std::optional<QString>(QStringLiteral("second"));
        QTest::newRow("removal, read-ahead answered") << QStringLiteral("remove") << true << std::optional<QString>();
    }
    void readAheadAndLaterChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, answeredFirst);
        QFETCH(std::optional<QString>, afterChange);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString name = key(QStringLiteral("ahead-") + tag);
        // The later key is never written. It serves only as a marker read to know the read-ahead
        // has been answered.
        const QString later = key(QStringLiteral("ahead-later-") + tag);
        m_written << name << later;
        QVERIFY(runTask(m_store.write(name, QStringLiteral("first"))).ok());

        // readAhead is static and takes the keys to read before any store asks for them.
        KeychainSecureStore::readAhead({name, later});
        if (answeredFirst) {
            // Jobs run in the order asked: once the later key's read is answered, so is the first key's.
            QVERIFY(runTask(m_store.read(later)).ok());
        }
        // Changes go through a separate store, so m_store learns of them only through whatever
        // mechanism the class shares between stores.
        KeychainSecureStore other;
        if (change == QLatin1String("write")) {
            QVERIFY(runTask(other.write(name, QStringLiteral("second"))).ok());
        } else if (change == QLatin1String("remove")) {
            QVERIFY(runTask(other.remove(name)).ok());
        }
        // Two reads in a row check that the first read does not leave the read-ahead's old answer
        // cached for the next one.
        const auto first = runTask(m_store.read(name));
        QVERIFY(first.ok());
        QCOMPARE(*first.value, afterChange);
        const auto second = runTask(m_store.read(name));
        QVERIFY(second.ok());
        QCOMPARE(*second.value, afterChange);
    }

    void missingKeyReadsAsNothing()
    {
        // A key that was never written reads as an empty optional and is not treated as an error.
        const auto read = runTask(m_store.read(key(QStringLiteral("never-written"))));
        QVERIFY(read.ok());
        QCOMPARE(*read.value, std::optional<QString>());
    }
};

// Runs the tests under a core application without a GUI, which is enough for the event loop the
// keychain jobs use.
QTEST_GUILESS_MAIN(TestKeychainSecureStore)
#include "tst_KeychainSecureStore.moc"
