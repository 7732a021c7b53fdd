// A writer process that keeps saving records is killed with SIGKILL at random moments; whatever the store
// serves afterwards must be exactly a record that was written, never a torn or temporary file.

#include "CrashRecords.h"
#include "support/StoreFixture.h"
#include "support/TaskOutcome.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace talvo;
using namespace talvo::test;

namespace {

using namespace talvo::test::crash;

// The writer child and the checking parent both open the store this way, so they use the same app
// key, token and directory.
std::shared_ptr<OfflineCacheStore> storeAt(const QString& dir)
{
    auto holder = std::make_shared<TokenHolder>();
    holder->token = token;
    return std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSourceOf(holder), Clock::system(),
                                               dir);
}

// Saves records forever, awaiting each save before the next. After the first save completes it
// prints "ready", which the parent waits for before killing, so every round finishes at least one
// record. It never returns; the process ends only by kill.
[[noreturn]] void runWriter(const QString& dir, quint64 firstSequence)
{
    auto store = storeAt(dir);
    for (quint64 sequence = firstSequence;; ++sequence) {
        const QString url = urlFor(sequence);
        // Sequences cycle through the 12 pages by sequence % 12, so saves keep overwriting the
        // same records.
        QCoro::waitFor(store->saveEntry(url, bodyFor(url, sequence), 200, {{"content-type", "text/plain"}}));
        if (sequence == firstSequence) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterNeverLeavesAWrongRecord()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.path() + "/cache";
        constexpr int rounds = 50;
        int servedTotal = 0;
        int temporariesSeen = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess writer;
            writer.setProgram(QCoreApplication::applicationFilePath());
            // Round 3 starts at sequence 3,000,000, so each round writes bodies not written
            // before. Records left by earlier rounds still pass, because every body names its own
            // sequence.
            writer.setArguments({writerFlag, dir, QString::number(quint64(round) * 1'000'000)});
            writer.start();
            QVERIFY(writer.waitForStarted(5000));
            QVERIFY(writer.waitForReadyRead(10000));
            // Waits a random 0–39 ms, so the kill lands at varied points in a save.
            QTest::qSleep(QRandomGenerator::global()->bounded(40));
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished(5000));

            // Every record file on disk is a whole record of a body that was written.
            for (const QString& name : filesIn(dir)) {
                // Leftover temporaries are counted, not checked: only .json records must be whole.
                if (name.endsWith(".tmp")) {
                    ++temporariesSeen;
                    continue;
                }
                QVERIFY2(name.endsWith(".json"), qPrintable(name));
                const QByteArray bytes = readRaw(dir + '/' + name);
                // Non-throwing parse: a torn file yields a discarded value that fails is_object,
                // instead of an exception.
                const auto record = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
                QVERIFY2(record.is_object(), qPrintable(name));
                const QString url = QString::fromStdString(record.value("request_url", std::string()));
                const QByteArray body =
                    QByteArray::fromBase64(QByteArray::fromStdString(record.value("body_base64", std::string())));
                QVERIFY2(isWrittenBody(url, body), qPrintable(name));
            }
            // And what the store serves is exactly such a body, for the URL it was asked for.
            auto store = storeAt(dir);
            for (int page = 0; page < urlCount; ++page) {
                const QString url = urlFor(quint64(page));
                const auto served = runTask(store->readEntry(url));
                QVERIFY(served.ok());
                // An absent entry for a page is allowed; a present one must be a written body for
                // that URL.
                if (*served.value) {
                    QVERIFY2(isWrittenBody(url, (*served.value)->body), qPrintable(url));
                    ++servedTotal;
                }
            }
        }
        // Ensures the rounds actually served something, so the checks above were not vacuous.
        QVERIFY(servedTotal > 0);
        qInfo("%d answers served after %d kills; %d leftover temporary files ignored", servedTotal, rounds,
              temporariesSeen);
    }
};

int main(int argc, char** argv)
{
    // The same executable acts as the writer child. With writerFlag, a directory and a first
    // sequence, it runs runWriter, which never returns, so the test app below is not built.
    if (argc >= 4 && QString::fromLocal8Bit(argv[1]) == writerFlag) {
        QCoreApplication app(argc, argv);
        runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toULongLong());
    }
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashSafety.moc"
