/*
 * Runs StaffLoad with its default eight clients against a demo service on a fresh SQLite file in a
 * temporary directory. It then stops the service and checks that the ledger balances.
 */
#include "StaffLoad.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvo::demo::test;

// Eight staff members on the same warehouse for a few seconds: the service answers every request without a
// server error or a locked database, and its books balance afterwards.
class TestConcurrentStaff : public QObject
{
    Q_OBJECT

private slots:
    void overlappingWorkLosesNoUpdate()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const std::string dbPath = directory.filePath(QStringLiteral("demo.sqlite")).toStdString();
        DemoService demo;
        QVERIFY(demo.start({QStringLiteral("--db"), QString::fromStdString(dbPath)}));
        // Counted before the load, so checkBooks can tell the run's accepted adjustments from
        // movements already in the database.
        const int adjustmentsBefore = StaffLoad::adjustmentMovements(dbPath);

        StaffLoad load(demo);
        StaffLoad::Settings settings;
        // Four seconds instead of the default thirty; clients stays at its default of eight.
        settings.duration = std::chrono::milliseconds(4000);
        const StaffLoad::Figures figures = load.run(settings);

        std::string problems;
        // The first problems the load recorded become the failure message of the checks below.
        for (const std::string& problem : figures.firstProblems)
            problems += problem + '\n';
        QVERIFY2(figures.requests > 0, problems.c_str());
        QVERIFY2(figures.serverErrors == 0 && figures.databaseLocked == 0 && figures.transportFailures == 0,
                 problems.c_str());
        QVERIFY(figures.adjustments > 0);
        QVERIFY(figures.confirmed > 0);

        // The service is stopped before checkBooks, so the database is read only after the service
        // stops writing to it.
        demo.stop();
        const StaffLoad::BookProblems books = StaffLoad::checkBooks(dbPath, adjustmentsBefore, figures.adjustments);
        std::string broken;
        for (const std::string& problem : books.problems)
            broken += problem + '\n';
        QVERIFY2(books.ok(), broken.c_str());
        qInfo("%d requests, %d confirmed, %d prepared, %d ready, %d adjustments, %d writes refused; p99 %.1f ms",
              figures.requests, figures.confirmed, figures.prepared, figures.ready, figures.adjustments,
              figures.refusedWrites, figures.p99Ms);
    }
};

QTEST_GUILESS_MAIN(TestConcurrentStaff)
#include "tst_ConcurrentStaff.moc"
