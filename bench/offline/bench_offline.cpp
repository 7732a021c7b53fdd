// Figures of the offline read core: store operations at 100, 1,000 and 5,000 records of 8 KiB bodies, one
// 1 MiB body, a cached read through the client while the circuit is open, and the longest stall of the UI
// thread during bursts of cache work. Prints medians.

#include "core/Fnv1a.h"
#include "core/TransportErrors.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/RecordFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>


#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace talvo;

namespace {

const QString base = QStringLiteral("https://api.example.test/api/v1");
const QString token = QStringLiteral("bench-token");
const QString otherToken = QStringLiteral("other-token");

QCoro::Task<std::optional<QString>> answer(std::optional<QString> value)
{
    co_return value;
}

QString scopeOf(const QString& key)
{
    return scopeHash(QStringLiteral("warehouse|") + key);
}

QString recordPath(const QString& dir, const QString& key, const QString& url)
{
    return dir + QStringLiteral("/warehouse_") +
           scopeHash(QStringLiteral("warehouse|") + scopeOf(key) + QStringLiteral("|") + url) + QStringLiteral(".json");
}

// A realistic mix of cached answers: order lists and orders, movement histories, offers and returns.
QString urlFor(int i)
{
    switch (i % 5) {
    case 0:
        return base + QStringLiteral("/warehouse/orders?status=pending&page=%1").arg(i);
    case 1:
        return base + QStringLiteral("/warehouse/orders/%1").arg(i);
    case 2:
        return base + QStringLiteral("/warehouse/products/%1/movements").arg(i);
    case 3:
        return base + QStringLiteral("/warehouse/offers?page=%1").arg(i);
    default:
        return base + QStringLiteral("/warehouse/returns/%1").arg(i);
    }
}

QByteArray bodyOf(qsizetype size)
{
    QByteArray body(size, 'x');
    for (qsizetype i = 0; i < size; i += 7) {
        body[i] = char('a' + i % 26);
    }
    return body;
}

// Writes a record file the way the store does, without paying a prune per file while filling the directory.
void placeRecord(const QString& dir, const QString& key, const QString& url, const QByteArray& body)
{
    QFile file(recordPath(dir, key, url));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    file.write(RecordFormat::encode(QStringLiteral("warehouse"), scopeOf(key), url, body, 200,
                                    {{"Content-Type", "application/json"}}, Clock::system()->now()));
}

void fill(const QString& dir, int count, const QByteArray& body)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        placeRecord(dir, token, urlFor(i), body);
    }
}

double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& measured)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (prepare) {
            prepare();
        }
        QElapsedTimer timer;
        timer.start();
        measured();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Row
{
    QString operation;
    QString size;
    double ms;
    QString goal;
};

void print(const std::vector<Row>& rows)
{
    std::printf("%-44s %-22s %12s   %s\n", "operation", "records", "median ms", "goal");
    for (const Row& row : rows) {
        std::printf("%-44s %-22s %12.3f   %s\n", qPrintable(row.operation), qPrintable(row.size), row.ms,
                    qPrintable(row.goal));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(QDir::currentPath() + QStringLiteral("/bench_offline_XXXXXX"));
    if (!tmp.isValid()) {
        qFatal("no temporary directory");
    }
    const QByteArray body8k = bodyOf(8 * 1024);
    const QByteArray body1m = bodyOf(1024 * 1024);
    const ScopeKeySource source = [] { return answer(token); };
    std::vector<Row> rows;

    // Record counts may be given on the command line (e.g. "bench_offline 5000"); by default all three.
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(QByteArray(argv[i]).toInt());
    }
    if (counts.empty()) {
        counts = {100, 1000, 5000};
    }
    for (const int count : counts) {
        const QString dir = tmp.path() + QStringLiteral("/n%1").arg(count);
        fill(dir, count, body8k);
        OfflineCacheStore store(QStringLiteral("warehouse"), source, Clock::system(), dir);
        const QString sizeText = QStringLiteral("%1 x 8 KiB").arg(count);
        const QString readUrl = urlFor(count / 2);
        if (!QCoro::waitFor(store.readEntry(readUrl))) {
            qFatal("placed records are not served");
        }
        const QString goalSave = count == 5000 ? QStringLiteral("< 30 ms") : QString();
        rows.push_back({"saveEntry 8 KiB (write, fsync, rename, prune)", sizeText,
                        medianMs(21, nullptr, [&] { QCoro::waitFor(store.saveEntry(readUrl, body8k, 200, {})); }),
                        goalSave});
        rows.push_back({"readEntry 8 KiB", sizeText,
                        medianMs(51, nullptr, [&] { QCoro::waitFor(store.readEntry(readUrl)); }), QString()});

        // A stock adjustment of one product deletes one movement history of this mix: the figure is the scan.
        // A confirmed order deletes two fifths of it (every order list and movement history). Deleted records
        // are put back before each run, without fsync, so their deletion is cheaper than that of real records.
        const QString adjusted = base + QStringLiteral("/warehouse/products/7/stock-adjustments");
        rows.push_back(
            {"invalidateAfterWrite (stock adjustment)", sizeText,
             medianMs(
                 5, [&] { fill(dir, count, body8k); }, [&] { QCoro::waitFor(store.invalidateAfterWrite(adjusted)); }),
             count == 5000 ? QStringLiteral("< 150 ms") : QString()});
        // The same scan once the store knows the records' keys (it learns them from its own writes and from any
        // earlier scan): only the deleted history is put back between runs.
        QCoro::waitFor(store.invalidateAfterWrite(adjusted));
        rows.push_back(
            {"invalidateAfterWrite (stock adjustment), keys known", sizeText,
             medianMs(
                 11, [&] { placeRecord(dir, token, base + QStringLiteral("/warehouse/products/7/movements"), body8k); },
                 [&] { QCoro::waitFor(store.invalidateAfterWrite(adjusted)); }),
             count == 5000 ? QStringLiteral("< 20 ms") : QString()});
        const QString confirmed = base + QStringLiteral("/warehouse/orders/1/confirm");
        rows.push_back(
            {QStringLiteral("invalidateAfterWrite (confirm, deletes %1)").arg(count * 2 / 5), sizeText,
             medianMs(
                 5, [&] { fill(dir, count, body8k); }, [&] { QCoro::waitFor(store.invalidateAfterWrite(confirmed)); }),
             QString()});
        rows.push_back({"purgeScope (another token, 10 records)", sizeText + " + 10",
                        medianMs(
                            5,
                            [&] {
                                for (int i = 0; i < 10; ++i) {
                                    placeRecord(dir, otherToken, urlFor(i), body8k);
                                }
                            },
                            [&] { QCoro::waitFor(store.purgeScope(otherToken)); }),
                        QString()});
    }

    {
        const QString dir = tmp.path() + QStringLiteral("/large");
        QDir().mkpath(dir);
        OfflineCacheStore store(QStringLiteral("warehouse"), source, Clock::system(), dir);
        const QString url = base + QStringLiteral("/warehouse/products");
        rows.push_back({"saveEntry 1 MiB", "1",
                        medianMs(11, nullptr, [&] { QCoro::waitFor(store.saveEntry(url, body1m, 200, {})); }),
                        QString()});
        rows.push_back({"readEntry 1 MiB", "1",
                        medianMs(21, nullptr, [&] { QCoro::waitFor(store.readEntry(url)); }),
                        QStringLiteral("< 10 ms")});
    }

    for (const bool large : {false, true}) {
        const QString dir = tmp.path() + QStringLiteral("/client%1").arg(large);
        fill(dir, 1000, body8k);
        auto store = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), source, Clock::system(), dir);
        ServerCircuitBreaker circuit;
        circuit.recordFailure();
        OfflineReadClient client(store, &circuit);
        HttpRequest request;
        request.url = QUrl(urlFor(500));
        if (large) {
            QCoro::waitFor(store->saveEntry(request.url.toString(QUrl::FullyEncoded), body1m, 200, {}));
        }
        const auto first = QCoro::waitFor(client.send(request));
        if (first.header("x-talvo-offline-cache") != "hit") {
            qFatal("the cached read was not served from the cache");
        }
        rows.push_back({large ? "cached read, circuit open, 1 MiB" : "cached read, circuit open, 8 KiB", "1000 x 8 KiB",
                        medianMs(101, nullptr, [&] { QCoro::waitFor(client.send(request)); }),
                        large ? QString() : QStringLiteral("< 2 ms")});
    }

    // The longest the UI thread goes without running its timer while a burst of cache work is under way: 50
    // saves, 50 reads, an invalidation that deletes two fifths, a purge and a prune.
    for (const int count : counts) {
        const QString dir = tmp.path() + QStringLiteral("/stall%1").arg(count);
        fill(dir, count, body8k);
        OfflineCacheStore store(QStringLiteral("warehouse"), source, Clock::system(), dir);
        std::vector<double> stalls;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer sinceTick;
            sinceTick.start();
            double longest = 0;
            QTimer ticker;
            ticker.setTimerType(Qt::PreciseTimer);
            ticker.setInterval(1);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
                sinceTick.restart();
            });
            ticker.start();
            std::vector<QCoro::Task<void>> saves;
            for (int i = 0; i < 50; ++i) {
                saves.push_back(store.saveEntry(urlFor(i), body8k, 200, {}));
            }
            for (auto& save : saves) {
                QCoro::waitFor(std::move(save));
            }
            for (int i = 0; i < 50; ++i) {
                QCoro::waitFor(store.readEntry(urlFor(count - 1 - i)));
            }
            QCoro::waitFor(store.invalidateAfterWrite(base + QStringLiteral("/warehouse/orders/1/confirm")));
            QCoro::waitFor(store.purgeScope(otherToken));
            QCoro::waitFor(store.prune());
            ticker.stop();
            stalls.push_back(longest);
            fill(dir, count, body8k);
        }
        std::sort(stalls.begin(), stalls.end());
        rows.push_back({"longest UI-thread stall during a burst", QStringLiteral("%1 x 8 KiB").arg(count),
                        stalls[stalls.size() / 2], count == 5000 ? QStringLiteral("<= 16 ms") : QString()});
    }

    print(rows);
    return 0;
}
