// The rules of a stocktake sheet: counting, the blind count, differences, and the posting of each difference
// exactly once, including after a crash at any step.

#include "core/HttpTransport.h"
#include "core/TransportErrors.h"
#include "service/WarehouseService.h"
#include "warehouse/stocktake/StocktakeFile.h"
#include "warehouse/stocktake/StocktakePoster.h"
#include "warehouse/stocktake/StocktakeSheet.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace talvo;
using Sheet = StocktakeSheet;
using State = StocktakeSheet::PostState;

Q_DECLARE_METATYPE(StocktakeSheet::CountMode)
Q_DECLARE_METATYPE(StocktakeSheet::PostState)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A fixed start instant shared by every sheet in this file, so that a sheet that is saved and
// reloaded can be compared with `startedAt()`.
const UtcTime startedAt = UtcTime{std::chrono::seconds{1'780'000'000}};

// Builds a product from its id and its shelf stock, with a name derived from the id. The barcode
// and SKU stay empty unless they are given, and only the code-matching test gives them.
WarehouseProduct product(qint64 id, qint64 stock, std::optional<QString> barcode = std::nullopt,
                         std::optional<QString> sku = std::nullopt)
{
    WarehouseProduct p;
    p.id = id;
    p.name = QStringLiteral("مادة %1").arg(id);
    p.stockQuantity = stock;
    p.barcode = std::move(barcode);
    p.sku = std::move(sku);
    return p;
}

// Maps each line's product id to its `baseQuantity`. The crash test feeds this map to `recheck`,
// so every line reads back with the figure it already holds and no line is held for a decision.
QHash<qint64, qint64> quantitiesOf(const Sheet& sheet)
{
    QHash<qint64, qint64> current;
    for (const Sheet::Line& line : sheet.lines()) {
        current.insert(line.productId, line.baseQuantity);
    }
    return current;
}

// Three lines to post and one without a difference.
Sheet postingSheet()
{
    // Replace mode, with warehouse 7 and user 3, the ids that `fromJson` and `StocktakeFile` check
    // later. Three of the four lines differ from the system figure: products 1, 2 and 4. That
    // gives the crash test three posts and its 3 × 3 steps.
    Sheet sheet(7, 3, startedAt, Sheet::CountMode::replace);
    sheet.count(product(1, 10), 12); // +2
    sheet.count(product(2, 10), 7);  // -3
    sheet.count(product(3, 5), 5);   // nothing to post
    sheet.count(product(4, 0), 9);   // +9
    return sheet;
}

// How an adjustment's request ends.
enum class WriteEnd { refused, neverSent, lostAfterSending, timeout, unreadableSuccess };

// One stock row (id 1, 10 on the shelf); every adjustment ends as told, and is counted.
class OneRowService : public HttpTransport
{
public:
    // Every request that is not a GET ends the way `end` says.
    explicit OneRowService(WriteEnd end) : m_end(end) {}
    // Counts each adjustment that reaches `send`, whatever its end. This includes the `neverSent`
    // case, whose throw reports that nothing left.
    int writes = 0;

    // GETs always answer with the same stock list. Every other method is taken as an adjustment.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        HttpResponse response;
        response.request = request;
        response.statusCode = 200;
        if (request.method == "GET") {
            // The one row is product 1 with stock 10. That matches `product(1, 10)`, so the
            // poster's own stock read finds nothing moved. `current_page` equals `last_page`, so
            // this is the only page.
            response.body = R"({"data":[{"id":1,"stock_quantity":10,"product":{"name_ar":"مادة"}}],)"
                            R"("current_page":1,"last_page":1})";
            co_return response;
        }
        // The counter is raised before the switch, so the cases that throw are counted too.
        ++writes;
        switch (m_end) {
        case WriteEnd::refused:
            // A refusal that the service answered. The poster test expects `failed` for it, with a
            // failure text.
            response.statusCode = 422;
            response.body = R"({"message":"refused"})";
            break;
        case WriteEnd::neverSent:
            // `notSent` says the request never left, so nothing can have been written. The test
            // expects `failed`, and the line is sent again.
            throw TransportError(QStringLiteral("refused"), request.url, TransportError::Delivery::notSent);
        case WriteEnd::lostAfterSending:
            // `maybeSent` says the request may have been recorded. The test expects `unknown`, and
            // the line is not sent again.
            throw TransportError(QStringLiteral("reset"), request.url, TransportError::Delivery::maybeSent);
        case WriteEnd::timeout:
            // A timeout is treated like a lost connection: the line ends `unknown`.
            throw TimeoutError(request.url);
        case WriteEnd::unreadableSuccess:
            // A 200 whose body is not JSON. The test expects `confirmed`, so the status code
            // decides the outcome and the body does not.
            response.body = "<html>";
            break;
        }
        co_return response;
    }

private:
    WriteEnd m_end;
};

// The token source handed to `WarehouseService`. It returns at once, without waiting.
QCoro::Task<std::optional<QString>> aToken()
{
    co_return QStringLiteral("token");
}

} // namespace

// Declared here so that `WriteEnd` can be a QTest data column.
Q_DECLARE_METATYPE(WriteEnd)

class TestStocktakeSheet : public QObject
{
    Q_OBJECT

private slots:
    // In add mode the entries are summed: 5 + 3 + 0 = 8. In replace mode the last entry wins, and
    // 0 is a valid final count.
    void countsAddOrReplaceAsChosenForTheSheet_data()
    {
        QTest::addColumn<Sheet::CountMode>("mode");
        QTest::addColumn<QList<qint64>>("entries");
        QTest::addColumn<qint64>("counted");
        QTest::newRow("add: one entry") << Sheet::CountMode::add << QList<qint64>{5} << qint64(5);
        QTest::newRow("add: shelves add up") << Sheet::CountMode::add << QList<qint64>{5, 3, 0} << qint64(8);
        QTest::newRow("replace: last wins") << Sheet::CountMode::replace << QList<qint64>{5, 3} << qint64(3);
        QTest::newRow("replace: down to zero") << Sheet::CountMode::replace << QList<qint64>{5, 0} << qint64(0);
    }
    void countsAddOrReplaceAsChosenForTheSheet()
    {
        QFETCH(Sheet::CountMode, mode);
        QFETCH(QList<qint64>, entries);
        QFETCH(qint64, counted);
        Sheet sheet(1, 1, startedAt, mode);
        for (qint64 quantity : entries) {
            // Each entry for the same product must be accepted and merged into a single line.
            QCOMPARE(sheet.count(product(9, 4), quantity), Sheet::CountResult::counted);
        }
        QCOMPARE(sheet.lines().size(), 1);
        QCOMPARE(sheet.lines()[0].counted, counted);
        // The difference is the count minus the system stock of 4. In the row "shelves add up"
        // that is 8 − 4 = 4.
        QCOMPARE(sheet.lines()[0].difference(), counted - 4);
    }

    void refusesNegativeCountsAndCountsOfPostedLines()
    {
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        QCOMPARE(sheet.count(product(1, 4), -1), Sheet::CountResult::invalidQuantity);
        QVERIFY(sheet.lines().isEmpty());
        sheet.count(product(1, 4), 6);
        // The line is re-read with the same stock before it is marked sent, as the posting path
        // requires.
        sheet.recheck({{1, 4}});
        sheet.markSent(0);
        // Once a line is sent or unknown, further counts are refused, and the counted value stays
        // at 6.
        QCOMPARE(sheet.count(product(1, 4), 1), Sheet::CountResult::alreadyPosted);
        sheet.markUnknown(0);
        QCOMPARE(sheet.count(product(1, 4), 1), Sheet::CountResult::alreadyPosted);
        QCOMPARE(sheet.lines()[0].counted, 6);
    }

    void systemQuantityIsHiddenUntilTheProductIsCounted()
    {
        // A blind count: the system figure is shown only for products that have been counted.
        // Product 6 is never counted, so it stays hidden.
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        QCOMPARE(sheet.shownSystemQuantity(5), std::nullopt);
        sheet.count(product(5, 17), 15);
        QCOMPARE(sheet.shownSystemQuantity(5), 17);
        QCOMPARE(sheet.shownSystemQuantity(6), std::nullopt);
    }

    // The shelf quantity is `stock_quantity` when it is present, else available plus reserved (5 +
    // 4 = 9). The code order is: barcode, then the product's SKU, then the row's SKU. Blank values
    // are skipped and the rest are trimmed.
    void stockRowsCarryShelfQuantityAndCodes_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<qint64>("stock");
        QTest::addColumn<QString>("code");
        QTest::newRow("stock and barcode") << QByteArray(R"({"stock_quantity":9,"reserved_quantity":4,
            "available_quantity":5,"sku":"S-1","product":{"barcode":"625"}})") << qint64(9) << "625";
        QTest::newRow("no stock figure: available plus reserved")
            << QByteArray(R"({"reserved_quantity":4,"available_quantity":5,"sku":"S-1","product":{"barcode":null}})")
            << qint64(9) << "S-1";
        QTest::newRow("the product's own SKU before the row's")
            << QByteArray(R"({"stock_quantity":1,"sku":"S-1","product":{"barcode":" ","sku":"P-1"}})") << qint64(1)
            << "P-1";
        QTest::newRow("barcode before the product's SKU")
            << QByteArray(R"({"stock_quantity":1,"sku":"S-1","product":{"barcode":"625","sku":"P-1"}})")
            << qint64(1) << "625";
        QTest::newRow("blank product SKU: the row's")
            << QByteArray(R"({"stock_quantity":1,"sku":" S-1 ","product":{"sku":"  "}})") << qint64(1) << "S-1";
        // A null `product` still parses, and it leaves no code.
        QTest::newRow("no code") << QByteArray(R"({"stock_quantity":0,"product":null})") << qint64(0) << "";
    }
    void stockRowsCarryShelfQuantityAndCodes()
    {
        QFETCH(QByteArray, row);
        QFETCH(qint64, stock);
        QFETCH(QString, code);
        const WarehouseProduct parsed = WarehouseProduct::parse(nlohmann::ordered_json::parse(row.toStdString()));
        QCOMPARE(parsed.stockQuantity, stock);
        // `codeOf` returns an optional, and a missing code is compared here as an empty string.
        QCOMPARE(Sheet::codeOf(parsed).value_or(QString()), code);
    }

    // A product has one code: its barcode when that is not blank, else its trimmed SKU. The scan
    // must equal that code exactly, case included. An SKU is not accepted while a barcode exists.
    void matchesTheCodeAGunReads_data()
    {
        QTest::addColumn<std::optional<QString>>("barcode");
        QTest::addColumn<std::optional<QString>>("sku");
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<bool>("matches");
        using O = std::optional<QString>;
        QTest::newRow("barcode") << O("6251234500017") << O("SKU-1") << "6251234500017" << true;
        QTest::newRow("barcode wins over SKU") << O("6251234500017") << O("SKU-1") << "SKU-1" << false;
        QTest::newRow("SKU without barcode") << O() << O("SKU-1") << "SKU-1" << true;
        QTest::newRow("blank barcode: SKU") << O("  ") << O(" SKU-1 ") << "SKU-1" << true;
        QTest::newRow("case counts") << O("abc1") << O() << "ABC1" << false;
        QTest::newRow("no code at all") << O() << O() << "" << false;
    }
    void matchesTheCodeAGunReads()
    {
        QFETCH(std::optional<QString>, barcode);
        QFETCH(std::optional<QString>, sku);
        QFETCH(QString, scanned);
        QFETCH(bool, matches);
        // Product 1 sits at index 0 as a decoy with a different barcode, so a true match must
        // return index 1.
        const QList<WarehouseProduct> products{product(1, 0, QStringLiteral("other")), product(2, 0, barcode, sku)};
        QCOMPARE(Sheet::match(products, scanned) == std::optional<qsizetype>(1), matches);
    }

    // Repeated codes are listed once, in the order they were first noted.
    void listsEveryUnmatchedCodeOnce()
    {
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        sheet.noteUnmatched(QStringLiteral("X1"));
        sheet.noteUnmatched(QStringLiteral("X2"));
        sheet.noteUnmatched(QStringLiteral("X1"));
        QCOMPARE(sheet.unmatchedCodes(), (QStringList{QStringLiteral("X1"), QStringLiteral("X2")}));
    }

    // Lines are ordered by the size of the difference, largest first, whatever its sign: −8 (index
    // 1), +5 (index 3), +1 (index 0), 0 (index 2).
    void reviewSortsByTheSizeOfTheDifference()
    {
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::replace);
        sheet.count(product(1, 10), 11); // +1
        sheet.count(product(2, 10), 2);  // -8
        sheet.count(product(3, 10), 10); // 0
        sheet.count(product(4, 10), 15); // +5
        QCOMPARE(sheet.byDifference(), (QList<qsizetype>{1, 3, 0, 2}));
    }

    // The sign of the difference picks the movement type, and the quantity is its size. For
    // example, 10 → 14 is `adjustment_in` 4, and 10 → 3 is `adjustment_out` 7.
    void adjustmentsCarryDirectionSizeAndTheCountInTheReason_data()
    {
        QTest::addColumn<qint64>("system");
        QTest::addColumn<qint64>("counted");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("quantity");
        QTest::newRow("more on the shelf") << qint64(10) << qint64(14) << "adjustment_in" << qint64(4);
        QTest::newRow("less on the shelf") << qint64(10) << qint64(3) << "adjustment_out" << qint64(7);
        QTest::newRow("shelf empty") << qint64(6) << qint64(0) << "adjustment_out" << qint64(6);
    }
    void adjustmentsCarryDirectionSizeAndTheCountInTheReason()
    {
        QFETCH(qint64, system);
        QFETCH(qint64, counted);
        QFETCH(QString, type);
        QFETCH(qint64, quantity);
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        sheet.count(product(1, system), counted);
        const Sheet::Adjustment adjustment = sheet.adjustmentFor(0);
        QCOMPARE(adjustment.movementType, type);
        QCOMPARE(adjustment.quantity, quantity);
        // The reason starts with the sheet's title and contains the counted figure, so the
        // movement history shows what was counted.
        QVERIFY(adjustment.reason.startsWith(sheet.title()));
        QVERIFY(sheet.title().startsWith(QStringLiteral("جرد المخزون 20")));
        QVERIFY(adjustment.reason.contains(QString::number(counted)));
    }

    void stockThatMovedSinceCountingWaitsForADecision_data()
    {
        QTest::addColumn<QString>("decision");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<qint64>("quantity");
        QTest::newRow("accept the new figure") << "accept" << true << qint64(6); // counted 12 against 6 now
        QTest::newRow("skip the line") << "skip" << false << qint64(0);
        QTest::newRow("no decision yet") << "" << false << qint64(0);
    }
    void stockThatMovedSinceCountingWaitsForADecision()
    {
        QFETCH(QString, decision);
        QFETCH(bool, posted);
        QFETCH(qint64, quantity);
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        sheet.count(product(1, 10), 12);
        sheet.count(product(2, 10), 11);
        // An order took 4 of product 1 while the shelves were counted.
        sheet.recheck({{1, 6}, {2, 10}});
        QCOMPARE(sheet.linesNeedingDecision(), (QList<qsizetype>{0}));
        QVERIFY(sheet.lines()[0].changedSinceCount());
        if (decision == "accept") {
            sheet.acceptCurrent(0);
        } else if (decision == "skip") {
            sheet.setSkipped(0, true);
        }
        QCOMPARE(sheet.nextToPost() == std::optional<qsizetype>(0), posted);
        if (posted) {
            QCOMPARE(sheet.adjustmentFor(0).quantity, quantity);
            QVERIFY(sheet.linesNeedingDecision().isEmpty());
        }
    }

    void aProductGoneFromTheStockListFails()
    {
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        sheet.count(product(1, 10), 12);
        // An empty stock list means product 1 is gone. Its line fails and is never offered for
        // posting.
        sheet.recheck({});
        QCOMPARE(sheet.lines()[0].state, State::failed);
        QCOMPARE(sheet.nextToPost(), std::nullopt);
    }

    // A confirmed line is finished. A refused (`failed`) line is offered again after `retryFailed`
    // and a fresh read. A timed-out (`unknown`) line is neither offered again nor finished.
    void postingStateMachine_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<State>("after");
        QTest::addColumn<bool>("sentAgainByNextPosting");
        QTest::newRow("recorded") << "ok" << State::confirmed << false;
        QTest::newRow("refused by the service") << "refused" << State::failed << true;
        QTest::newRow("timed out") << "timeout" << State::unknown << false;
    }
    void postingStateMachine()
    {
        QFETCH(QString, answer);
        QFETCH(State, after);
        QFETCH(bool, sentAgainByNextPosting);
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        sheet.count(product(1, 10), 12);
        QCOMPARE(sheet.nextToPost(), std::nullopt); // not re-read yet
        sheet.recheck({{1, 10}});
        QCOMPARE(sheet.nextToPost(), 0);
        // Marking the line sent records the difference that was sent, 12 − 10 = 2. A sent line is
        // not offered again until its outcome is known.
        sheet.markSent(0);
        QCOMPARE(sheet.lines()[0].state, State::sent);
        QCOMPARE(sheet.lines()[0].sentDelta, 2);
        QCOMPARE(sheet.nextToPost(), std::nullopt);
        if (answer == "ok") {
            sheet.markConfirmed(0);
        } else if (answer == "refused") {
            sheet.markFailed(0, QStringLiteral("لا يمكن."));
        } else {
            sheet.markUnknown(0);
        }
        QCOMPARE(sheet.lines()[0].state, after);
        // The next press of the post button.
        sheet.retryFailed();
        sheet.recheck({{1, 10}});
        QCOMPARE(sheet.nextToPost() == std::optional<qsizetype>(0), sentAgainByNextPosting);
        // The sheet is finished only when its single line is confirmed.
        QCOMPARE(sheet.isFinished(), after == State::confirmed);
    }

    // Only an adjustment known to have written nothing is sent again by the next posting; one that may have
    // been recorded waits for the user, whatever the request's failure was.
    void posterTellsFailedFromUnknownByWhatMayHaveBeenWritten_data()
    {
        // A count of 2 writes after the second posting means the line was sent again. A count of 1
        // means it waited for the user.
        QTest::addColumn<WriteEnd>("end");
        QTest::addColumn<State>("after");
        QTest::addColumn<int>("writesAfterSecondPosting");
        QTest::newRow("refused by the service") << WriteEnd::refused << State::failed << 2;
        QTest::newRow("no connection, nothing sent") << WriteEnd::neverSent << State::failed << 2;
        QTest::newRow("connection lost after sending") << WriteEnd::lostAfterSending << State::unknown << 1;
        QTest::newRow("timed out") << WriteEnd::timeout << State::unknown << 1;
        QTest::newRow("success whose body cannot be read") << WriteEnd::unreadableSuccess << State::confirmed << 1;
    }
    void posterTellsFailedFromUnknownByWhatMayHaveBeenWritten()
    {
        QFETCH(WriteEnd, end);
        QFETCH(State, after);
        QFETCH(int, writesAfterSecondPosting);
        // The transport is shared, so the test can still read `writes` after the service has used
        // it.
        auto transport = std::make_shared<OneRowService>(end);
        WarehouseService service(QStringLiteral("http://127.0.0.1:9/api/v1"), transport, &aToken);
        QTemporaryDir dir;
        StocktakeFile file(dir.path(), 7, 3);
        // The poster saves through this callback. The test reloads the file to check that each
        // outcome was saved.
        StocktakePoster poster(service, [&file](const Sheet& sheet) { return file.save(sheet); });
        auto sheet = std::make_shared<Sheet>(7, 3, startedAt, Sheet::CountMode::add);
        // The test never calls `recheck`. The poster's own stock read, answered by the GET in
        // `OneRowService`, is what lets the line be sent.
        sheet->count(product(1, 10), 12);

        QCoro::waitFor(poster.post(sheet));
        QCOMPARE(transport->writes, 1);
        QCOMPARE(sheet->lines()[0].state, after);
        // The saved file must show the same end state as the sheet in memory.
        QCOMPARE(file.load()->lines()[0].state, after);
        if (after == State::failed) {
            QVERIFY(!sheet->lines()[0].failure.isEmpty());
        }
        // A second posting on the same sheet. Only `failed` lines produce another write.
        QCoro::waitFor(poster.post(sheet));
        QCOMPARE(transport->writes, writesAfterSecondPosting);
    }

    void anUnknownLineIsResolvedByTheUser_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("found in the history") << true;
        QTest::newRow("not in the history") << false;
    }
    void anUnknownLineIsResolvedByTheUser()
    {
        QFETCH(bool, recorded);
        Sheet sheet(1, 1, startedAt, Sheet::CountMode::add);
        sheet.count(product(1, 10), 12);
        sheet.recheck({{1, 10}});
        sheet.markSent(0);
        sheet.markUnknown(0);
        // A line found in the history becomes confirmed. One that is not found goes back to
        // `pending`.
        sheet.resolveUnknown(0, recorded);
        QCOMPARE(sheet.lines()[0].state, recorded ? State::confirmed : State::pending);
        // To be sent again, it is read again first.
        QCOMPARE(sheet.nextToPost(), std::nullopt);
        sheet.recheck({{1, 10}});
        QCOMPARE(sheet.nextToPost() == std::optional<qsizetype>(0), !recorded);
    }

    // The posting of a sheet as a list of steps, each either a save to disk or a request reaching the service.
    // A crash after any step leaves on disk what the last save wrote and on the service what reached it; the
    // next run reopens the sheet, the user checks each unknown line against the movement history (the service's
    // record), and posting goes on. Every difference must end up posted exactly once.
    void aCrashAtEveryStepPostsEachDifferenceOnce_data()
    {
        // Row 0 runs without a crash. Rows 1 to 9 crash right after that step.
        QTest::addColumn<int>("crashAfter");
        // Per line to post: saved as sent, request recorded by the service, saved as confirmed.
        const int steps = 3 * 3;
        for (int step = 0; step <= steps; ++step) {
            QTest::addRow("crash after step %d", step) << step;
        }
    }
    void aCrashAtEveryStepPostsEachDifferenceOnce()
    {
        QFETCH(int, crashAfter);
        // Counts the requests that reached the service for each product. Only the bytes in
        // `onDisk` survive a crash.
        std::map<qint64, int> recordedOnService;
        QByteArray onDisk;

        // Runs the posting until the crash; answers false when it crashed.
        const auto run = [&](Sheet sheet, int crashAt) {
            int step = 0;
            sheet.recheck(quantitiesOf(sheet));
            onDisk = sheet.toJson();
            while (const std::optional<qsizetype> line = sheet.nextToPost()) {
                // The line is saved as sent before the request. A crash after step 1 leaves `sent`
                // on disk with nothing on the service, and a crash after step 2 leaves `sent` on
                // disk with the request recorded. Recovery has to tell these two apart through the
                // user.
                sheet.markSent(*line);
                onDisk = sheet.toJson();
                if (++step == crashAt) {
                    return false;
                }
                ++recordedOnService[sheet.lines()[*line].productId];
                if (++step == crashAt) {
                    return false;
                }
                sheet.markConfirmed(*line);
                onDisk = sheet.toJson();
                if (++step == crashAt) {
                    return false;
                }
            }
            return true;
        };

        // Passing −1 never equals a step, so the first run goes to the end.
        const bool finished = run(postingSheet(), crashAfter == 0 ? -1 : crashAfter);
        QCOMPARE(finished, crashAfter == 0);
        std::optional<Sheet> reopened = Sheet::fromJson(onDisk, 7, 3);
        QVERIFY(reopened);
        // After recovery no line may stay `sent`. The test requires such lines to become something
        // the user can resolve, such as `unknown`.
        reopened->recoverAfterRestart();
        for (qsizetype i = 0; i < reopened->lines().size(); ++i) {
            QVERIFY(reopened->lines()[i].state != State::sent);
            if (reopened->lines()[i].state == State::unknown) {
                // `operator[]` inserts a zero for a product that was saved as sent but never
                // reached the service. The second run then raises that entry to one.
                reopened->resolveUnknown(i, recordedOnService[reopened->lines()[i].productId] > 0);
            }
        }
        QVERIFY(run(*reopened, -1));
        // Each product with a difference is recorded exactly once. Product 3, which has no
        // difference, never is.
        QCOMPARE(recordedOnService, (std::map<qint64, int>{{1, 1}, {2, 1}, {4, 1}}));
        QVERIFY(Sheet::fromJson(onDisk, 7, 3)->isFinished());
    }

    void savedSheetComesBackWholeForItsOwnerOnly()
    {
        Sheet sheet = postingSheet();
        sheet.noteUnmatched(QStringLiteral("ZZ9"));
        sheet.recheck({{1, 11}, {2, 10}, {3, 5}, {4, 0}});
        sheet.setSkipped(2, true);
        sheet.markSent(1);
        sheet.markFailed(1, QStringLiteral("رفض \"الخادم\""));
        const QByteArray json = sheet.toJson();
        const std::optional<Sheet> back = Sheet::fromJson(json, 7, 3);
        QVERIFY(back);
        QCOMPARE(back->toJson(), json);
        QCOMPARE(back->lines()[1].failure, QStringLiteral("رفض \"الخادم\""));
        QCOMPARE(back->lines()[0].currentQuantity, 11);
        QCOMPARE(back->unmatchedCodes(), QStringList{QStringLiteral("ZZ9")});
        QCOMPARE(back->mode(), Sheet::CountMode::replace);
        QCOMPARE(back->startedAt(), startedAt);
        // Another user, another warehouse, or a damaged file: nothing.
        QCOMPARE(Sheet::fromJson(json, 7, 4).has_value(), false);
        // A different warehouse, a file cut in half, and a file missing the `sent_delta` key are
        // all rejected.
        QCOMPARE(Sheet::fromJson(json, 8, 3).has_value(), false);
        QCOMPARE(Sheet::fromJson(json.left(json.size() / 2), 7, 3).has_value(), false);
        QCOMPARE(Sheet::fromJson(QByteArray(json).replace("\"sent_delta\"", "\"x\""), 7, 3).has_value(), false);
    }

    // A save leaves no `.tmp` file behind. A file under another user's name is refused even when
    // its bytes are a valid sheet. Refused files are renamed with `.unreadable` and then
    // `.unreadable-2`, so each earlier one is kept.
    void theFileIsScopedToWarehouseAndUser()
    {
        QTemporaryDir dir;
        StocktakeFile mine(dir.path(), 7, 3);
        QVERIFY(mine.save(postingSheet()));
        QVERIFY(mine.load());
        QVERIFY(!QFile::exists(mine.path() + ".tmp"));
        // Another user's file has another name, and a copy of mine under their name is not shown to them.
        StocktakeFile theirs(dir.path(), 7, 4);
        QVERIFY(theirs.path() != mine.path());
        QVERIFY(!theirs.load());
        QVERIFY(QFile::copy(mine.path(), theirs.path()));
        QVERIFY(!theirs.load());
        // Set aside, not deleted.
        QVERIFY(!QFile::exists(theirs.path()));
        QVERIFY(QFile::exists(theirs.path() + ".unreadable"));
        // A second one set aside keeps the first.
        QVERIFY(QFile::copy(mine.path(), theirs.path()));
        QVERIFY(!theirs.load());
        QVERIFY(QFile::exists(theirs.path() + ".unreadable"));
        QVERIFY(QFile::exists(theirs.path() + ".unreadable-2"));
        QVERIFY(mine.remove());
        QVERIFY(!mine.exists());
        // An empty directory path makes the save fail.
        QVERIFY(!StocktakeFile(QString(), 7, 3).save(postingSheet()));
    }
};

QTEST_GUILESS_MAIN(TestStocktakeSheet)

#include "tst_StocktakeSheet.moc"
