// A simulated signed-in working day of the offline cache: one saved answer every 2 simulated seconds (bodies of
// 8 to 64 KiB over 600 request URLs, the way the screens reload their lists), written through the store's write
// queue with its prune. Prints the resident memory of the process after every simulated hour; it must stay flat
// while the saves go on.
//
// usage: bench_cache_day [hours, default 10]

#include "core/Clock.h"
#include "offline/OfflineCacheStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace talvo;
using namespace std::chrono_literals;

namespace {

const QString base = QStringLiteral("https://api.example.test/api/v1");

QCoro::Task<std::optional<QString>> sessionToken()
{
    co_return std::optional<QString>(QStringLiteral("bench-day-token"));
}

QString urlFor(int i)
{
    switch (i % 4) {
    case 0:
        return base + QStringLiteral("/warehouse/orders?status=pending&page=%1").arg(i % 150);
    case 1:
        return base + QStringLiteral("/warehouse/orders/%1").arg(i % 150);
    case 2:
        return base + QStringLiteral("/warehouse/products/%1/movements").arg(i % 150);
    default:
        return base + QStringLiteral("/warehouse/dashboard?v=%1").arg(i % 150);
    }
}

QByteArray bodyFor(int i)
{
    QByteArray body(8 * 1024 + (i * 7919) % (56 * 1024), 'x');
    for (qsizetype k = 0; k < body.size(); k += 13) {
        body[k] = char('a' + (i + k) % 26);
    }
    return body;
}

// Resident memory in KiB, from the kernel's view of this process (0 where it cannot be read).
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

qint64 directoryBytes(const QString& dir, int* files)
{
    qint64 total = 0;
    *files = 0;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files)) {
        total += info.size();
        ++*files;
    }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int hours = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    constexpr auto interval = 2s;
    const int savesPerHour = int(std::chrono::seconds(1h) / interval);

    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/talvo_offline_read");
    auto clock = std::make_shared<ManualClock>(Clock::system()->now());
    OfflineCacheStore store(QStringLiteral("warehouse"), [] { return sessionToken(); }, clock, dir);

    std::printf("%-6s %8s %8s %10s %12s %10s\n", "hour", "saves", "files", "disk MiB", "resident MiB", "wall s");
    const long startKiB = residentKiB();
    std::printf("%-6d %8d %8d %10.1f %12.1f %10.1f\n", 0, 0, 0, 0.0, double(startKiB) / 1024, 0.0);
    QElapsedTimer wall;
    wall.start();
    int saved = 0;
    for (int hour = 1; hour <= hours; ++hour) {
        for (int i = 0; i < savesPerHour; ++i, ++saved) {
            QCoro::waitFor(store.saveEntry(urlFor(saved), bodyFor(saved), 200, {{"Content-Type", "application/json"}},
                                           QStringLiteral("bench-day-token")));
            clock->advance(interval);
        }
        int files = 0;
        const qint64 bytes = directoryBytes(dir, &files);
        std::printf("%-6d %8d %8d %10.1f %12.1f %10.1f\n", hour, saved, files, double(bytes) / (1024 * 1024),
                    double(residentKiB()) / 1024, double(wall.elapsed()) / 1000);
        std::fflush(stdout);
    }
    std::printf("resident growth over the day: %.1f MiB\n", double(residentKiB() - startKiB) / 1024);
    return 0;
}
