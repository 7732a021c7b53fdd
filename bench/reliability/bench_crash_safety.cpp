// The crash-safety check of the offline cache at scale: a writer child (the crash-safety test program in its
// writer mode) saves records until it is killed with SIGKILL at a random moment, then the cache is read back.
// Prints how many answers were served and how many of them were torn or belonged to another URL (goal: 0).
//
//   build/dev/bench/reliability/bench_crash_safety [rounds, default 1000]

#include "offline/CrashRecords.h"
#include "offline/OfflineCacheStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace talvo;
using namespace talvo::test::crash;

namespace {

QCoro::Task<std::optional<QString>> crashToken()
{
    co_return std::optional<QString>(token);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qBound(1, QByteArray(argv[1]).toInt(), 100000) : 1000;
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/cache");
    int served = 0;
    int wrong = 0;
    int temporaries = 0;
    int failedStarts = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        writer.setProgram(QStringLiteral(TALVO_CRASH_WRITER));
        writer.setArguments({writerFlag, dir, QString::number(quint64(round) * 1'000'000)});
        writer.start();
        if (!writer.waitForStarted(5000) || !writer.waitForReadyRead(10000)) {
            ++failedStarts;
            writer.kill();
            writer.waitForFinished(5000);
            continue;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(40));
        writer.kill(); // SIGKILL
        writer.waitForFinished(5000);

        temporaries += int(QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files).size());
        OfflineCacheStore store(QStringLiteral("warehouse"), [] { return crashToken(); }, Clock::system(), dir);
        for (int page = 0; page < urlCount; ++page) {
            const QString url = urlFor(quint64(page));
            const std::optional<CachedResponse> answer = QCoro::waitFor(store.readEntry(url));
            if (answer) {
                ++served;
                if (!isWrittenBody(url, answer->body)) {
                    ++wrong;
                }
            }
        }
        if ((round + 1) % 100 == 0) {
            std::printf("%d rounds, %d answers served, %d torn or foreign\n", round + 1, served, wrong);
            std::fflush(stdout);
        }
    }
    std::printf("rounds %d (%d writers did not start), %.1f s\n", rounds, failedStarts, clock.elapsed() / 1000.0);
    std::printf("answers served %d, torn or foreign %d, leftover temporary files seen %d\n", served, wrong,
                temporaries);
    return wrong == 0 ? 0 : 1;
}
