// A stocktake of 30 products against the demo service, run by a child process that is killed with SIGKILL at
// random moments while it counts and while it posts; each new child resumes the saved sheet, as the program does
// on its next start. No count that was saved may be lost, and every difference must be posted exactly once.

#include "DemoService.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "support/TaskOutcome.h"
#include "warehouse/stocktake/StocktakeFile.h"
#include "warehouse/stocktake/StocktakePoster.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <map>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// main checks for this argument to run the child instead of the tests, so parent and child share
// one executable.
const QString childFlag = QStringLiteral("--stocktake-child");
// Parent and child open the same StocktakeFile with these ids, which is how each new child finds
// the sheet the last one saved.
constexpr qint64 warehouseId = 1;
constexpr qint64 userId = 1;
constexpr int productCount = 30;

// Token source for the child: always yields the token the parent passed in.
QCoro::Task<std::optional<QString>> storedToken(QString token)
{
    co_return std::optional<QString>(token);
}

void say(const QByteArray& line)
{
    // Flushed at once so the parent reads each line even when a SIGKILL follows; buffered output
    // would die with the process.
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

void pause(int ms)
{
    // A nested event loop keeps timers and network replies running during the pause, unlike a
    // sleep.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a user does with the unknown lines after a restart: looks in each product's movement history for the
// adjustment of this count.
void checkUnknownLines(WarehouseService& service, StocktakeSheet& sheet)
{
    for (qsizetype i = 0; i < sheet.lines().size(); ++i) {
        // Only lines whose post ended unknown are checked; a line whose history cannot be read
        // stays unknown for a later pass.
        if (sheet.lines()[i].state != StocktakeSheet::PostState::unknown) {
            continue;
        }
        const auto history = runTask(service.listStockMovements(sheet.lines()[i].productId));
        if (!history.ok()) {
            continue;
        }
        // A line counts as recorded when any movement's reason equals this adjustment's reason
        // exactly.
        const QString reason = sheet.adjustmentFor(i).reason;
        const bool recorded = std::any_of(history.value->items.begin(), history.value->items.end(),
                                          [&](const StockMovement& m) { return m.reason == reason; });
        sheet.resolveUnknown(i, recorded);
    }
}

// The counts to enter come as "id:count,..." in the environment; the child counts those it has not counted yet,
// then posts until everything is posted.
int runChild(const QString& dir, int apiPort)
{
    const QString token = qEnvironmentVariable("TALVO_TEST_TOKEN");
    QMap<qint64, qint64> counts;
    // Parses e.g. "12:40,13:7" into 12→40 and 13→7; SkipEmptyParts ignores an empty variable or
    // trailing comma.
    for (const QString& pair : qEnvironmentVariable("TALVO_TEST_COUNTS").split(',', Qt::SkipEmptyParts)) {
        counts.insert(pair.section(':', 0, 0).toLongLong(), pair.section(':', 1, 1).toLongLong());
    }
    TokenSource tokens = [token] { return storedToken(token); };
    ServerCircuitBreaker circuit;
    auto cache = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokens, Clock::system(),
                                                     dir + QStringLiteral("/cache"));
    WarehouseService service(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(apiPort),
                             OfflineReadClient::createShared(cache, &circuit), tokens);
    StocktakeFile file(dir, warehouseId, userId);
    std::optional<StocktakeSheet> loaded = file.load();
    // Resumes the saved sheet if one exists, otherwise starts a fresh one in replace mode with a
    // fixed creation time.
    auto sheet = std::make_shared<StocktakeSheet>(loaded ? std::move(*loaded)
                                                         : StocktakeSheet(warehouseId, userId, UtcTime{std::chrono::seconds{
                                                                              1'780'000'000}},
                                                                          StocktakeSheet::CountMode::replace));
    // Recovery and the unknown-line check are saved before anything else, so their result survives
    // a kill that comes next.
    sheet->recoverAfterRestart();
    checkUnknownLines(service, *sheet);
    if (!file.save(*sheet)) {
        return 2;
    }
    QList<WarehouseProduct> rows;
    // Pages through every stock row until hasNext is false; any failed page ends the child with
    // code 3.
    for (qint64 page = 1;; ++page) {
        const auto answer = runTask(service.listWarehouseProducts(QString(), false, page));
        if (!answer.ok()) {
            return 3;
        }
        rows += answer.value->items;
        if (!answer.value->page.hasNext()) {
            break;
        }
    }
    // The parent waits for this first line before starting its random kill delay.
    say("ready");
    for (const WarehouseProduct& row : rows) {
        // Skips products with no count and products already on the sheet, which is how a resumed
        // child continues where the killed one stopped.
        if (!counts.contains(row.id) || sheet->lineOf(row.id)) {
            continue;
        }
        sheet->count(row, counts.value(row.id));
        // The sheet is saved before "saved" is printed, so every id the parent reads is already on
        // disk.
        if (!file.save(*sheet)) {
            return 4;
        }
        say("saved " + QByteArray::number(row.id));
        // A person's pace, so that kills land among the entries too.
        pause(3);
    }
    // The poster saves the sheet through this callback; a failed post ends the child with 5, and
    // no finish after five passes ends it with 6.
    StocktakePoster poster(service, [&file](const StocktakeSheet& s) { return file.save(s); });
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto outcome = runTask(poster.post(sheet));
        if (!outcome.ok()) {
            return 5;
        }
        if (*outcome.value == StocktakePoster::Outcome::finished) {
            say("finished");
            return 0;
        }
        checkUnknownLines(service, *sheet);
    }
    return 6;
}

} // namespace

class TestStocktakeCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_demo.start());
        m_token = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
    }

    void killedCountLosesNothingAndPostsEachDifferenceOnce()
    {
        // Thirty rows, each with a count that differs from the stock by -1, 0, +1 or +2.
        const Json rows = m_demo.api("GET", "/warehouse/products", std::nullopt, m_token).json["data"];
        QVERIFY(rows.size() >= size_t(productCount));
        std::map<qint64, qint64> counts;
        QStringList countsText;
        for (int i = 0; i < productCount; ++i) {
            const Json& row = rows[size_t(i)];
            const qint64 stock = row["stock_quantity"].get<qint64>();
            const qint64 available = row["available_quantity"].get<qint64>();
            // Delta cycles through -1, 0, +1, +2; e.g. i = 6 gives 6 % 4 - 1 = 1.
            qint64 delta = i % 4 - 1;
            // A row with nothing available gets +1 instead of -1.
            if (delta < 0 && available < 1) {
                delta = 1;
            }
            const qint64 id = row["id"].get<qint64>();
            counts[id] = stock + delta;
            countsText << QStringLiteral("%1:%2").arg(id).arg(stock + delta);
        }

        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TALVO_TEST_TOKEN", QString::fromStdString(m_token));
        environment.insert("TALVO_TEST_COUNTS", countsText.join(','));
        int kills = 0;
        int unknownSeen = 0;
        int killsWhilePosting = 0;
        bool finished = false;
        // Up to 60 children, stopping as soon as one reports "finished".
        for (int round = 0; round < 60 && !finished; ++round) {
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({childFlag, dir.path(), QString::number(m_demo.apiPort())});
            child.start();
            QVERIFY(child.waitForStarted(5000));
            // The later rounds run to the end, so the test always finishes.
            if (round < 25) {
                // Waits for the child's first output, then kills it after a random 0 to 699 ms if
                // it is still running.
                QVERIFY(child.waitForReadyRead(20000));
                QTest::qSleep(QRandomGenerator::global()->bounded(700));
                if (child.state() == QProcess::Running) {
                    child.kill(); // SIGKILL
                    ++kills;
                }
            }
            QVERIFY(child.waitForFinished(60000));
            // Output is read after exit; its "saved N" lines name the counts that must now be on
            // disk.
            const QList<QByteArray> said = child.readAllStandardOutput().split('\n');
            finished = said.contains("finished");

            // Every count the child had saved is on disk with its value.
            StocktakeFile file(dir.path(), warehouseId, userId);
            std::optional<StocktakeSheet> sheet = file.load();
            QVERIFY(sheet);
            for (const QByteArray& line : said) {
                if (line.startsWith("saved ")) {
                    const qint64 id = line.mid(6).toLongLong();
                    const std::optional<qsizetype> at = sheet->lineOf(id);
                    // QVERIFY2 shows the offending output line when the id is not on the sheet.
                    QVERIFY2(at, line.constData());
                    QCOMPARE(sheet->lines()[*at].counted, counts[id]);
                }
            }
            bool posting = false;
            for (const StocktakeSheet::Line& line : sheet->lines()) {
                // Counts the lines found in the sent state after each child; a round counts as
                // killed while posting when any line has left pending and the child did not
                // finish.
                unknownSeen += line.state == StocktakeSheet::PostState::sent ? 1 : 0;
                posting = posting || line.state != StocktakeSheet::PostState::pending;
            }
            killsWhilePosting += posting && !finished ? 1 : 0;
        }
        QVERIFY(finished);

        // The service's stock is the count, and each difference is one movement of this count.
        StocktakeFile file(dir.path(), warehouseId, userId);
        const std::optional<StocktakeSheet> sheet = file.load();
        QVERIFY(sheet);
        // The finished sheet must hold all 30 lines and report itself finished.
        QCOMPARE(sheet->lines().size(), qsizetype(productCount));
        QVERIFY(sheet->isFinished());
        int movements = 0;
        for (const auto& [id, counted] : counts) {
            const Json history =
                m_demo.api("GET", "/warehouse/products/" + std::to_string(id) + "/movements", std::nullopt, m_token)
                    .json["data"];
            int ofThisCount = 0;
            qint64 stockNow = -1;
            for (const Json& m : history) {
                // Movements of this count are recognised by a reason that starts with the sheet's
                // title.
                if (m["reason"].is_string() &&
                    QString::fromStdString(m["reason"].get<std::string>()).startsWith(sheet->title())) {
                    ++ofThisCount;
                }
            }
            // The newest movement's stock_after is the current stock; with no history it stays -1
            // and the comparison fails.
            if (!history.empty()) {
                stockNow = history[0]["stock_after"].get<qint64>();
            }
            const StocktakeSheet::Line& line = sheet->lines()[*sheet->lineOf(id)];
            // Exactly one movement per changed count and none where the count matched the system
            // quantity, e.g. the delta-0 rows.
            QCOMPARE(ofThisCount, line.systemQuantity == counted ? 0 : 1);
            QCOMPARE(stockNow, counted);
            movements += ofThisCount;
        }
        qInfo("%d kills, %d of them while posting; %d requests caught on their way; %d movements, each posted once",
              kills, killsWhilePosting, unknownSeen, movements);
    }

private:
    DemoService m_demo;
    std::string m_token;
};

int main(int argc, char** argv)
{
    // Re-run by the parent as a child, with the sheet directory and API port as its arguments;
    // otherwise the tests run under a separate QCoreApplication.
    if (argc >= 4 && QString::fromLocal8Bit(argv[1]) == childFlag) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestStocktakeCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StocktakeCrash.moc"
