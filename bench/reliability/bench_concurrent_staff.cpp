// Several staff members working one warehouse at once against the demo service on loopback: prints the
// request count, the latency percentiles and whether the books balance afterwards. Stops by itself.
//
//   build/dev/bench/reliability/bench_concurrent_staff [--clients 8] [--seconds 30] [--seed-scale 1]

#include "StaffLoad.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

using namespace talvo::demo::test;

// Parses flag and value pairs, starts the demo service on an SQLite file in a temporary directory,
// runs the staff load against it, stops the service, then checks the books and prints the figures.
// The adjustment count taken before the load lets the book check compare the database with the
// adjustments the load reports.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StaffLoad::Settings settings;
    int seedScale = 1;
    const QStringList args = app.arguments();
    // Arguments are read two at a time, so "--clients 8 --seconds 30" is handled at i = 1 and i =
    // 3, and a last flag left without a value is silently ignored.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        // A value outside its range, a non-number (read as 0) or an unknown flag falls through to
        // the usage message and exit code 2.
        if (args[i] == QLatin1String("--clients") && value > 0 && value <= 64)
            settings.clients = value;
        else if (args[i] == QLatin1String("--seconds") && value > 0 && value <= 600)
            settings.duration = std::chrono::seconds(value);
        else if (args[i] == QLatin1String("--seed-scale") && value > 0 && value <= 67)
            seedScale = value;
        else {
            std::fprintf(stderr, "usage: %s [--clients N] [--seconds S] [--seed-scale N]\n", argv[0]);
            return 2;
        }
    }

    QTemporaryDir directory;
    const std::string dbPath = directory.filePath(QStringLiteral("demo.sqlite")).toStdString();
    DemoService demo;
    if (!demo.start({QStringLiteral("--db"), QString::fromStdString(dbPath), QStringLiteral("--seed-scale"),
                     QString::number(seedScale)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    const int adjustmentsBefore = StaffLoad::adjustmentMovements(dbPath);
    StaffLoad load(demo);
    const StaffLoad::Figures f = load.run(settings);
    demo.stop();
    const StaffLoad::BookProblems books = StaffLoad::checkBooks(dbPath, adjustmentsBefore, f.adjustments);

    // The duration's count is read as milliseconds, so 30 s gives 30000 / 1000 = 30.
    const double seconds = double(settings.duration.count()) / 1000.0;
    std::printf("clients %d, %.0f s, seed scale %d\n", settings.clients, seconds, seedScale);
    std::printf("requests %d (%.1f per second)\n", f.requests, f.requests / seconds);
    std::printf("orders confirmed %d, preparing %d, ready %d; stock adjustments %d; writes refused (4xx) %d\n",
                f.confirmed, f.prepared, f.ready, f.adjustments, f.refusedWrites);
    std::printf("5xx %d, database locked %d, transport failures %d\n", f.serverErrors, f.databaseLocked,
                f.transportFailures);
    std::printf("latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", f.p50Ms, f.p99Ms, f.maxMs);
    for (const std::string& problem : f.firstProblems)
        std::printf("  problem: %s\n", problem.c_str());
    std::printf("books %s\n", books.ok() ? "balance" : "DO NOT balance");
    for (const std::string& problem : books.problems)
        std::printf("  %s\n", problem.c_str());
    // Refused writes and transport failures do not fail the run; only unbalanced books, any 5xx or
    // a locked database do.
    return books.ok() && f.serverErrors == 0 && f.databaseLocked == 0 ? 0 : 1;
}
