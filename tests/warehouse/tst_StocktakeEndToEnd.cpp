// The stocktake page against the real demo service: thirty products counted with a barcode gun, reviewed,
// printed and posted; and counting from the cache while the service is gone.

#include "DemoService.h"
#include "support/DemoClient.h"
#include "support/ShownText.h"
#include "support/TimedKeys.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "support/FakePrinting.h"
#include "ui/Confirm.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/scanning/ScanFeedback.h"
#include "warehouse/stocktake/StocktakeFile.h"
#include "warehouse/stocktake/StocktakeReviewModel.h"
#include "warehouse/stocktake/StocktakeScreen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// End-to-end tests drive a StocktakeScreen pushed over a shown window, against a DemoService
// started once in initTestCase and signed in as the manager. That manager token lets the tests
// read movement histories straight from the service. Each test builds its own DemoClient for
// workplace {1, 1}, a fresh QTemporaryDir for saved sheets and a Workplace. It then starts or
// resumes a count, feeds codes through TimedKeys or takeCode and quantities through enterCount,
// and reviews and posts. Faults set through the demo's control endpoint (hang, status, release)
// shape the failures, and each test that sets one deletes the faults at its end. Confirmation
// answers are queued with answerNext before each post and reset in cleanup after every test.
constexpr int productCount = 30;

// The window the page opens over, as the home shell's would be.
struct Workplace
{
    // Sizing, showing and activating the window before any page is pushed gives pages real
    // geometry, and the focus checks in enterCount and the last test depend on the window being
    // active.
    Workplace()
    {
        window.resize(1440, 900);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Hands the new page to ui::PageStack::push over the window. The raw pointer it returns stays
    // usable only while the stack keeps the page, which is why the closing tests hold it in a
    // QPointer.
    StocktakeScreen* open(WarehouseService& service, const QString& sheets)
    {
        auto* page = new StocktakeScreen(service, sheets);
        ui::PageStack::push(&window, page);
        return page;
    }

    // The window given to PageStack::push and PageStack::closeAll; it lives as long as the
    // Workplace, one per test.
    QWidget window;
};

// Waits with QTRY_VERIFY for the page to move focus into countedQuantity, then types the quantity
// and presses Return. Without the wait, the keys could reach whichever widget held focus after a
// scan.
void enterCount(StocktakeScreen* page, qint64 quantity)
{
    auto* field = page->findChild<QLineEdit*>("countedQuantity");
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QString::number(quantity));
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

class TestStocktakeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. Test mode points QStandardPaths at test locations instead of the
    // user's own, and the fake printer writes into m_printed. An empty sign-in token fails the
    // whole run here rather than in every test.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        Printing::install(std::make_shared<FakePrinting>(m_printed.path()));
        QVERIFY(m_demo.start());
        m_token = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
    }

    // Runs after every test, so an answer queued with answerNext but never consumed (say by a test
    // that failed before posting) cannot answer the next test's dialog.
    void cleanup() { ui::Confirm::resetAnswers(); }

    void thirtyProductsCountedWithAGunArePostedOnceEach()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        StocktakeScreen* page = workplace.open(client.service, sheets.path());
        QCOMPARE(page->page(), StocktakeScreen::Page::start);
        // Replace mode makes each entered count the line's value; compare the cache test, where a
        // second entry is added to the first.
        page->findChild<QRadioButton*>("replaceMode")->setChecked(true);
        page->findChild<QPushButton*>("startButton")->click();
        QCOMPARE(page->page(), StocktakeScreen::Page::count);
        // Products load after start without blocking; up to 20 s is allowed before products() is
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);

        // Thirty products the gun can read, each with a count 1 under to 2 over the stock.
        std::map<qint64, qint64> counts;
        QList<QPair<QString, qint64>> scans;
        QSet<QString> codes;
        // Walks products in page order, skipping those without a code and codes already taken, so
        // each scan matches exactly one product; stops at productCount.
        for (const WarehouseProduct& product : page->products()) {
            const std::optional<QString> code = StocktakeSheet::codeOf(product);
            if (!code || codes.contains(*code)) {
                continue;
            }
            codes.insert(*code);
            // delta cycles by scan index: index 0 gives 0 % 4 - 1 = -1, index 1 gives 0, index 2
            // gives +1, index 3 gives +2, index 4 gives -1 again.
            qint64 delta = qint64(scans.size() % 4) - 1;
            // A product with nothing available is not counted under; its -1 becomes +1.
            if (delta < 0 && product.availableQuantity < 1) {
                delta = 1;
            }
            // Counts are taken against stockQuantity: stock 10 at index 6 gives 6 % 4 - 1 = +1, so
            // a count of 11.
            counts[product.id] = product.stockQuantity + delta;
            scans.append({*code, product.id});
            if (scans.size() == productCount) {
                break;
            }
        }
        // Fails here if the demo data holds fewer than productCount distinct codes.
        QCOMPARE(scans.size(), productCount);

        // Baseline of the no-match sound; the single increase checked later shows the thirty known
        // codes played none of it.
        const int buzzes = ScanFeedback::instance().playCount(ScanFeedback::Sound::unmatched);
        for (const auto& [code, id] : scans) {
            // Each code is typed as a timed key burst by TimedKeys, and the page must land on the
            // product with the same id.
            TimedKeys().gun(code);
            QVERIFY(page->currentProduct());
            QCOMPARE(page->currentProduct()->id, id);
            // Blind: the figure comes only with the count.
            QCOMPARE(page->findChild<QLabel*>("currentFigures")->text(),
                     QStringLiteral("الكمية في النظام تظهر بعد إدخال العدّ"));
            enterCount(page, counts[id]);
            // Once the count is in, the label must begin with a different fixed prefix, so the
            // system figure appears only after counting.
            QVERIFY(page->findChild<QLabel*>("currentFigures")->text().startsWith(QStringLiteral("في النظام ")));
        }
        // A code that is nobody's: the no-match sound, and the code listed.
        TimedKeys().gun(QStringLiteral("0000000000001"));
        QCOMPARE(ScanFeedback::instance().playCount(ScanFeedback::Sound::unmatched), buzzes + 1);
        // The unknown code goes only to unmatchedList: the sheet still has productCount lines, and
        // its digits are not left in the search field.
        QCOMPARE(page->findChild<QListWidget*>("unmatchedList")->count(), 1);
        QCOMPARE(page->sheet()->lines().size(), qsizetype(productCount));
        QVERIFY(!page->findChild<QLineEdit*>("stocktakeSearch")->text().contains(QStringLiteral("0000")));

        // The review, largest difference first, printed for the manager's signature.
        page->findChild<QPushButton*>("reviewButton")->click();
        QCOMPARE(page->page(), StocktakeScreen::Page::review);
        auto* table = page->findChild<QTableView*>("reviewTable");
        QCOMPARE(table->model()->rowCount(), productCount);
        // Keeps only digits and minus signs from the displayed difference and takes the absolute
        // value, so a cell holding -3 compares as 3 whatever label surrounds it.
        const auto differenceAt = [&](int row) {
            QString text = table->model()->index(row, StocktakeReviewModel::differenceColumn).data().toString();
            text.removeIf([](QChar c) { return !c.isDigit() && c != u'-'; });
            return std::abs(text.toLongLong());
        };
        // Each adjacent pair must be non-increasing, which checks the whole order in one pass.
        for (int row = 1; row < productCount; ++row) {
            QVERIFY(differenceAt(row - 1) >= differenceAt(row));
        }
        // The FakePrinting installed in initTestCase; comparing against the count before the click
        // keeps earlier prints out of the check.
        auto* printing = static_cast<FakePrinting*>(Printing::installed());
        const qsizetype printedBefore = printing->printed.size();
        page->findChild<QPushButton*>("printButton")->click();
        QCOMPARE(printing->printed.size(), printedBefore + 1);

        // The spy starts here so only posting is counted; one emission is expected for the whole
        // posting, not one per line.
        QSignalSpy stockChanged(page, &StocktakeScreen::stockChanged);
        // Queues a yes for the confirmation the post button raises.
        ui::Confirm::answerNext(true);
        page->findChild<QPushButton*>("postButton")->click();
        // Up to 60 s for all thirty adjustments to finish and the page's transient message to show
        // the completion text.
        QTRY_COMPARE_WITH_TIMEOUT(transientText(page), QStringLiteral("تم اعتماد الجرد."), 60000);
        QVERIFY(!page->isPosting());
        QCOMPARE(stockChanged.size(), 1);
        // After a complete posting, the saved sheet for workplace 1, 1 no longer exists.
        QVERIFY(!StocktakeFile(sheets.path(), 1, 1).exists());

        // The demo's stock is the count, and every difference is one movement of this count.
        const QString title = page->sheet()->title();
        int movements = 0;
        for (const auto& [id, counted] : counts) {
            // Read with the manager token; entry 0 is taken as the latest, and its stock_after
            // must equal the count.
            const Json history =
                m_demo.api("GET", "/warehouse/products/" + std::to_string(id) + "/movements", std::nullopt, m_token)
                    .json["data"];
            QVERIFY(!history.empty());
            QCOMPARE(history[0]["stock_after"].get<qint64>(), counted);
            // Adds one for each movement whose reason starts with the title; a reason that is not
            // a string adds nothing.
            int ofThisCount = 0;
            for (const Json& m : history) {
                ofThisCount += m["reason"].is_string() &&
                               QString::fromStdString(m["reason"].get<std::string>()).startsWith(title);
            }
            const StocktakeSheet::Line& line = page->sheet()->lines()[*page->sheet()->lineOf(id)];
            // A line whose system quantity already equalled the count must have no movement, any
            // other exactly one, so no line was sent twice.
            QCOMPARE(ofThisCount, line.systemQuantity == counted ? 0 : 1);
            movements += ofThisCount;
        }
        // 22 of the 30 deltas are non-zero (indices 1, 5, … 29 get 0), so well over half the lines
        // should carry a movement.
        QVERIFY(movements > productCount / 2);
    }

    void stockThatMovedWhileCountingWaitsForTheUsersWord()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        StocktakeScreen* page = workplace.open(client.service, sheets.path());
        page->findChild<QPushButton*>("startButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
        // Two products with stock to take out: the first will be accepted at its new figure, the second left out.
        QList<WarehouseProduct> moved;
        // More than 5 available, so the -3 count and the 2 taken out below both stay within the
        // stock.
        for (const WarehouseProduct& product : page->products()) {
            if (StocktakeSheet::codeOf(product) && product.availableQuantity > 5) {
                moved.append(product);
            }
            if (moved.size() == 2) {
                break;
            }
        }
        QCOMPARE(moved.size(), 2);
        const WarehouseProduct accepted = moved[0];
        const WarehouseProduct leftOut = moved[1];
        TimedKeys().gun(*StocktakeSheet::codeOf(accepted));
        // Stocks of 10 and 8 would give counts 14 for the accepted product and 5 for the one left
        // out.
        enterCount(page, accepted.stockQuantity + 4);
        TimedKeys().gun(*StocktakeSheet::codeOf(leftOut));
        enterCount(page, leftOut.stockQuantity - 3);
        // Someone takes 2 of each out while the count goes on.
        for (const WarehouseProduct& product : moved) {
            // Two units leave each product through the service with the manager token, after the
            // sheet recorded its system figure; 201 means the adjustment was created.
            Json out = Json::object();
            out["quantity_delta"] = 2;
            out["movement_type"] = "adjustment_out";
            out["reason"] = "صرف أثناء الجرد";
            QCOMPARE(m_demo.api("POST", "/warehouse/products/" + std::to_string(product.id) + "/stock-adjustments",
                                out, m_token)
                         .status,
                     201);
        }

        // showReview opens the review directly, without the button the first test clicks.
        page->showReview();
        QSignalSpy stockChanged(page, &StocktakeScreen::stockChanged);
        ui::Confirm::answerNext(true);
        page->findChild<QPushButton*>("postButton")->click();
        // Posting finds the changed stock and stops with a message beginning with a fixed text;
        // nothing was sent, so stockChanged is never emitted.
        QTRY_VERIFY_WITH_TIMEOUT(transientText(page).startsWith(QStringLiteral("تغيّر مخزون بعض المواد")), 20000);
        QVERIFY(!page->isPosting());
        QCOMPARE(stockChanged.size(), 0);
        auto* table = page->findChild<QTableView*>("reviewTable");
        // Largest difference first: the +4 line, then the -3 one; nothing was sent.
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(table->model()->index(row, StocktakeReviewModel::stateColumn).data().toString(),
                     QStringLiteral("تغيّر المخزون إلى %1: بانتظار قرارك").arg(moved[row].stockQuantity - 2));
            QCOMPARE(page->sheet()->lines()[row].state, StocktakeSheet::PostState::pending);
        }

        // The first line waiting for a decision is selected with its actions at hand. Its shelf count stands: the
        // difference is taken against the new figure.
        QCOMPARE(table->currentIndex().row(), 0);
        auto* accept = page->findChild<QPushButton*>("acceptCurrentButton");
        auto* skip = page->findChild<QPushButton*>("skipButton");
        QVERIFY(accept->isVisible());
        QVERIFY(skip->isVisible());
        // Accepting hides the row's actions and changes its state text.
        accept->click();
        QVERIFY(!accept->isVisible());
        QCOMPARE(table->model()->index(0, StocktakeReviewModel::stateColumn).data().toString(),
                 QStringLiteral("بانتظار الاعتماد"));
        // The second is left out of the posting.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        QVERIFY(accept->isVisible());
        skip->click();
        QCOMPARE(table->model()->index(1, StocktakeReviewModel::stateColumn).data().toString(),
                 QStringLiteral("مستبعد من الاعتماد"));

        // Second posting, with one line accepted and one skipped.
        ui::Confirm::answerNext(true);
        page->findChild<QPushButton*>("postButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(transientText(page), QStringLiteral("تم اعتماد الجرد."), 20000);
        QCOMPARE(stockChanged.size(), 1);
        QVERIFY(!StocktakeFile(sheets.path(), 1, 1).exists());
        const auto history = [&](const WarehouseProduct& product) {
            return m_demo.api("GET", "/warehouse/products/" + std::to_string(product.id) + "/movements",
                              std::nullopt, m_token)
                .json["data"];
        };
        const Json acceptedHistory = history(accepted);
        // The shelf count stands: with stock S the system held S - 2 after the removal, so the
        // adjustment is +6 to reach S + 4; for S = 10, 8 + 6 = 14.
        QCOMPARE(acceptedHistory[0]["stock_after"].get<qint64>(), accepted.stockQuantity + 4);
        QCOMPARE(acceptedHistory[0]["quantity_delta"].get<qint64>(), 6);
        // Nothing of this count on the line left out: its last movement is still the one taken out meanwhile.
        const Json leftOutHistory = history(leftOut);
        // The skipped line's latest movement is still the removal, leaving S - 2.
        QCOMPARE(leftOutHistory[0]["reason"].get<std::string>(), std::string("صرف أثناء الجرد"));
        QCOMPARE(leftOutHistory[0]["stock_after"].get<qint64>(), leftOut.stockQuantity - 2);
    }

    void countingGoesOnFromTheCacheAndPostingWaitsForTheService()
    {
        // A private DemoService, so killing it leaves m_demo running for the other tests.
        DemoService demo;
        QVERIFY(demo.start());
        DemoClient client(demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        WarehouseProduct first;
        {
            Workplace workplace;
            StocktakeScreen* page = workplace.open(client.service, sheets.path());
            page->findChild<QPushButton*>("startButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
            for (const WarehouseProduct& product : page->products()) {
                if (StocktakeSheet::codeOf(product)) {
                    first = product;
                    break;
                }
            }
            TimedKeys().gun(*StocktakeSheet::codeOf(first));
            // Stock + 3 is saved to the sheet directory before the service goes.
            enterCount(page, first.stockQuantity + 3);
        }
        // From here every request from this client meets a dead service.
        demo.kill();

        // The next opening offers the saved count; the stock list comes from the cache.
        Workplace workplace;
        // Same client and same directory, so the saved sheet and the cache carry over.
        StocktakeScreen* page = workplace.open(client.service, sheets.path());
        QCOMPARE(page->page(), StocktakeScreen::Page::start);
        auto* resume = page->findChild<QPushButton*>("resumeButton");
        QVERIFY(resume->isVisible());
        resume->click();
        QCOMPARE(page->page(), StocktakeScreen::Page::count);
        // The one line is restored from disk before products finish loading.
        QCOMPARE(page->sheet()->lines().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
        // With the service gone, the product list must come from the cache.
        QVERIFY(!page->products().isEmpty());
        // Add mode: the second shelf adds to the first.
        TimedKeys().gun(*StocktakeSheet::codeOf(first));
        // The figure shows at once because the line already holds a count.
        QCOMPARE(page->findChild<QLabel*>("currentFigures")->text().startsWith(QStringLiteral("في النظام ")), true);
        enterCount(page, 2);
        // Add mode sums the shelves: stock + 3 from before plus 2 gives stock + 5; stock 10 ends
        // at 15.
        QCOMPARE(page->sheet()->lines()[0].counted, first.stockQuantity + 5);

        page->showReview();
        ui::Confirm::answerNext(true);
        // post() is called directly, skipping the button; the failure message is awaited for up to
        // 30 s.
        page->post();
        QTRY_COMPARE_WITH_TIMEOUT(transientText(page),
                                  QStringLiteral("لا يمكن اعتماد الجرد دون اتصال بالخادم. أعد المحاولة عند عودة الاتصال."),
                                  30000);
        // Nothing was sent, so the line stays pending and the sheet stays on disk for a later
        // posting.
        QCOMPARE(page->sheet()->lines()[0].state, StocktakeSheet::PostState::pending);
        QVERIFY(StocktakeFile(sheets.path(), 1, 1).exists());
        // Another user of the same warehouse is not offered it.
        QVERIFY(!StocktakeFile(sheets.path(), 1, 2).load());
    }

    // A sign-out closes every page: the line on its way is answered and recorded, and nothing more is sent.
    void closingThePageWhilePostingSendsNothingMore()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        // QPointer turns null when the page is deleted, which is how the wait below sees it go.
        QPointer<StocktakeScreen> page = workplace.open(client.service, sheets.path());
        page->findChild<QPushButton*>("startButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
        QList<qint64> ids;
        for (const WarehouseProduct& product : page->products()) {
            if (const std::optional<QString> code = StocktakeSheet::codeOf(product)) {
                // takeCode takes the code without a key burst; QVERIFY requires it to be accepted.
                QVERIFY(page->takeCode(*code));
                // Each of three products is counted at stock + 1, so every line needs one
                // adjustment.
                enterCount(page, product.stockQuantity + 1);
                ids.append(product.id);
            }
            if (ids.size() == 3) {
                break;
            }
        }
        QCOMPARE(ids.size(), 3);
        const auto movementsOf = [this](qint64 id) {
            return m_demo.api("GET", "/warehouse/products/" + std::to_string(id) + "/movements", std::nullopt, m_token)
                .json["data"]
                .size();
        };
        // Baseline of movements across the three products, before posting.
        std::size_t movementsBefore = 0;
        for (qint64 id : ids) {
            movementsBefore += movementsOf(id);
        }
        page->showReview();
        bool closed = false;
        // The first dataChanged on the review model closes every page. closed lets it act once,
        // although more changes follow while the page winds down.
        connect(page->findChild<QTableView*>("reviewTable")->model(), &QAbstractItemModel::dataChanged, this,
                [&closed, window = &workplace.window] {
                    if (!closed) {
                        closed = true;
                        ui::PageStack::closeAll(window);
                    }
                });
        ui::Confirm::answerNext(true);
        page->post();
        // Waits for the page to be deleted after closeAll.
        QTRY_VERIFY_WITH_TIMEOUT(!page, 30000);
        QVERIFY(closed);

        // Closing saved the sheet: exactly one line is confirmed and the rest are pending, in no
        // other state.
        const std::optional<StocktakeSheet> saved = StocktakeFile(sheets.path(), 1, 1).load();
        QVERIFY(saved);
        int confirmed = 0;
        for (const StocktakeSheet::Line& line : saved->lines()) {
            confirmed += line.state == StocktakeSheet::PostState::confirmed;
            QVERIFY(line.state == StocktakeSheet::PostState::confirmed ||
                    line.state == StocktakeSheet::PostState::pending);
        }
        QCOMPARE(confirmed, 1);
        std::size_t movementsAfter = 0;
        for (qint64 id : ids) {
            movementsAfter += movementsOf(id);
        }
        // One new movement in all: the line already on its way when the page closed, and nothing
        // after it.
        QCOMPARE(movementsAfter, movementsBefore + 1);
    }

    void aPageOpenedWhileTheClosedOneStillPostsWaitsForIt()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        QPointer<StocktakeScreen> first = workplace.open(client.service, sheets.path());
        first->findChild<QPushButton*>("startButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!first->isLoadingProducts(), 20000);
        int counted = 0;
        for (const WarehouseProduct& product : first->products()) {
            if (const std::optional<QString> code = StocktakeSheet::codeOf(product)) {
                QVERIFY(first->takeCode(*code));
                enterCount(first, product.stockQuantity + 1);
                ++counted;
            }
            if (counted == 2) {
                break;
            }
        }
        QCOMPARE(counted, 2);
        // The first adjustment is held by the service, unanswered, until the test lets it go.
        QCOMPARE(m_demo.control("POST", "/faults",
                                Json{{"path", "/api/v1/warehouse/products"}, {"method", "POST"}, {"action", "hang"},
                                     {"times", 1}})
                     .status,
                 201);
        first->showReview();
        ui::Confirm::answerNext(true);
        first->post();
        // Polls the demo until one request is held, so the close below happens with the adjustment
        // in flight.
        QTRY_VERIFY_WITH_TIMEOUT(m_demo.control("GET", "/state").json.value("held_requests", 0) == 1, 20000);

        // Closed with its request out, and opened again at once.
        ui::PageStack::closeAll(&workplace.window);
        // The closed page is not deleted yet; it still waits for its request.
        QVERIFY(first);
        StocktakeScreen* second = workplace.open(client.service, sheets.path());
        QCOMPARE(second->page(), StocktakeScreen::Page::start);
        QVERIFY(!second->findChild<QPushButton*>("resumeButton")->isVisible());
        // While the old page posts, the new one offers no resume and cannot start, its saved text
        // begins with a fixed notice, and resume() leaves it without a sheet.
        QVERIFY(!second->findChild<QPushButton*>("startButton")->isEnabled());
        QVERIFY(second->findChild<QLabel*>("savedText")->text().startsWith(QStringLiteral("اعتماد سابق لهذا الجرد")));
        second->resume();
        QVERIFY(!second->sheet());

        // The held request ends unanswered: the first page records the line as unknown and goes; only then is
        // the saved count offered, with that line as the first page left it.
        QCOMPARE(m_demo.control("POST", "/release").status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        auto* resume = second->findChild<QPushButton*>("resumeButton");
        // QTRY, because the second page learns only later that the first has gone.
        QTRY_VERIFY(resume->isVisible());
        QVERIFY(second->findChild<QPushButton*>("startButton")->isEnabled());
        resume->click();
        QVERIFY(second->sheet());
        // The resumed sheet opens on review, not on the count page as in the cache test.
        QCOMPARE(second->page(), StocktakeScreen::Page::review);
        QCOMPARE(second->sheet()->lines().size(), qsizetype(2));
        QCOMPARE(second->sheet()->lines()[0].state, StocktakeSheet::PostState::unknown);
        QCOMPARE(second->sheet()->lines()[1].state, StocktakeSheet::PostState::pending);
        // Clears the faults so later tests are not held; the status is not checked.
        m_demo.control("DELETE", "/faults");
    }

    // Stopped while the stock is being read again: said as stopped, not as an outage, and nothing is sent.
    void stoppingWhileTheStockIsReadAgainSendsNothing()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        StocktakeScreen* page = workplace.open(client.service, sheets.path());
        page->findChild<QPushButton*>("startButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
        std::optional<WarehouseProduct> product;
        for (const WarehouseProduct& row : page->products()) {
            if (StocktakeSheet::codeOf(row)) {
                product = row;
                break;
            }
        }
        QVERIFY(product);
        QVERIFY(page->takeCode(*StocktakeSheet::codeOf(*product)));
        enterCount(page, product->stockQuantity + 2);
        // A GET fault, so it catches the stock re-read the posting does, not an adjustment.
        QCOMPARE(m_demo.control("POST", "/faults",
                                Json{{"path", "/api/v1/warehouse/products"}, {"method", "GET"}, {"action", "hang"},
                                     {"times", 1}})
                     .status,
                 201);

        page->showReview();
        QSignalSpy stockChanged(page, &StocktakeScreen::stockChanged);
        ui::Confirm::answerNext(true);
        page->post();
        // Waits until the re-read is held, so the cancel below lands mid-posting.
        QTRY_VERIFY_WITH_TIMEOUT(m_demo.control("GET", "/state").json.value("held_requests", 0) == 1, 20000);
        auto* cancel = page->findChild<QPushButton*>("cancelPostButton");
        QVERIFY(cancel->isVisible());
        // Cancel first, then release, so the answer arrives after the page was told to stop.
        cancel->click();
        QCOMPARE(m_demo.control("POST", "/release").status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isPosting(), 20000);
        // The stop message, not the no-connection one the cache test waits for; the line stays
        // pending and no stock signal is sent.
        QCOMPARE(transientText(page), QStringLiteral("أُوقف اعتماد الجرد. ما اعتُمد منه محفوظ."));
        QCOMPARE(page->sheet()->lines()[0].state, StocktakeSheet::PostState::pending);
        QCOMPARE(stockChanged.size(), 0);
        m_demo.control("DELETE", "/faults");
    }

    // A refused adjustment changed no stock, so the stock list is not told it did; the next posting sends it once.
    void aRefusedAdjustmentIsSentAgainOnlyByTheNextPosting()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        StocktakeScreen* page = workplace.open(client.service, sheets.path());
        page->findChild<QPushButton*>("startButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
        std::optional<WarehouseProduct> product;
        for (const WarehouseProduct& row : page->products()) {
            if (StocktakeSheet::codeOf(row)) {
                product = row;
                break;
            }
        }
        QVERIFY(product);
        QVERIFY(page->takeCode(*StocktakeSheet::codeOf(*product)));
        enterCount(page, product->stockQuantity + 2);
        const auto movements = [&] {
            return m_demo
                .api("GET", "/warehouse/products/" + std::to_string(product->id) + "/movements", std::nullopt,
                     m_token)
                .json["data"]
                .size();
        };
        const std::size_t movementsBefore = movements();
        // The next POST matching the products path, once only, gets status 422 with a JSON message
        // body.
        QCOMPARE(m_demo.control("POST", "/faults",
                                Json{{"path", "/api/v1/warehouse/products"}, {"method", "POST"}, {"action", "status"},
                                     {"status", 422}, {"body", R"({"message":"رفض تجريبي"})"}, {"times", 1}})
                     .status,
                 201);

        page->showReview();
        QSignalSpy stockChanged(page, &StocktakeScreen::stockChanged);
        ui::Confirm::answerNext(true);
        page->post();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isPosting(), 20000);
        // A 422 marks the line failed; the service changed nothing, so there is no signal and no
        // movement.
        QCOMPARE(page->sheet()->lines()[0].state, StocktakeSheet::PostState::failed);
        QCOMPARE(stockChanged.size(), 0);
        QCOMPARE(movements(), movementsBefore);

        // The fault was used up by times 1, so the second posting resends the failed line and
        // succeeds, adding exactly one movement.
        ui::Confirm::answerNext(true);
        page->post();
        QTRY_COMPARE_WITH_TIMEOUT(transientText(page), QStringLiteral("تم اعتماد الجرد."), 20000);
        QCOMPARE(stockChanged.size(), 1);
        QCOMPARE(movements(), movementsBefore + 1);
        m_demo.control("DELETE", "/faults");
    }

    void aCountTheDiskRefusedIsShownAsNotSaved()
    {
        DemoClient client(m_demo);
        client.service.setWorkplace({1, 1});
        QTemporaryDir sheets;
        Workplace workplace;
        StocktakeScreen* page = workplace.open(client.service, sheets.path());
        // The same file the page writes, so its path names the temporary the test blocks with a
        // directory.
        StocktakeFile file(sheets.path(), 1, 1);
        auto* banner = page->findChild<QFrame*>("unsavedBanner");
        // A directory where the new sheet is written first: every save fails, the first one at the start.
        QVERIFY(QDir().mkdir(file.path() + ".tmp"));
        // The start save fails: the banner shows, and no transient message is raised.
        page->findChild<QPushButton*>("startButton")->click();
        QVERIFY(banner->isVisible());
        QCOMPARE(transientText(page), QString());
        QVERIFY(QDir().rmdir(file.path() + ".tmp"));
        // With the blocking directory removed, retry saves and the count carries on.
        page->findChild<QPushButton*>("retrySaveButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingProducts(), 20000);
        QList<WarehouseProduct> products;
        for (const WarehouseProduct& product : page->products()) {
            if (StocktakeSheet::codeOf(product)) {
                products.append(product);
            }
            if (products.size() == 2) {
                break;
            }
        }
        QCOMPARE(products.size(), 2);
        auto* counted = page->findChild<QListWidget*>("countedList");
        QVERIFY(!banner->isVisible());
        // Lines in the file on disk, parsed for workplace 1, 1, or -1 when the file cannot be
        // opened; value() requires the file to parse.
        const auto linesOnDisk = [&] {
            QFile saved(file.path());
            return saved.open(QIODevice::ReadOnly)
                       ? StocktakeSheet::fromJson(saved.readAll(), 1, 1).value().lines().size()
                       : qsizetype(-1);
        };

        QVERIFY(QDir().mkdir(file.path() + ".tmp"));
        TimedKeys().gun(*StocktakeSheet::codeOf(products[0]));
        enterCount(page, 7);
        QVERIFY(banner->isVisible());
        // The line exists in memory and the list marks it as unsaved, while the file still holds
        // the empty sheet from the start, 0 lines.
        QCOMPARE(counted->item(0)->text(), products[0].name + QStringLiteral(": 7 — لم يُحفظ"));
        QCOMPARE(page->sheet()->lines().size(), qsizetype(1));
        QCOMPARE(linesOnDisk(), qsizetype(0));
        // Retrying while the directory still blocks leaves the banner up.
        page->findChild<QPushButton*>("retrySaveButton")->click();
        QVERIFY(banner->isVisible());

        // The disk takes the sheet again: the next entry saves both, and neither is marked any more.
        QVERIFY(QDir().rmdir(file.path() + ".tmp"));
        TimedKeys().gun(*StocktakeSheet::codeOf(products[1]));
        enterCount(page, 3);
        QVERIFY(!banner->isVisible());
        // The list shows the latest entry first: products[1] above products[0], both without the
        // unsaved suffix.
        QCOMPARE(counted->item(0)->text(), products[1].name + QStringLiteral(": 3"));
        QCOMPARE(counted->item(1)->text(), products[0].name + QStringLiteral(": 7"));
        QCOMPARE(linesOnDisk(), qsizetype(2));

        // Refused again, then saved by the banner's button alone.
        QVERIFY(QDir().mkdir(file.path() + ".tmp"));
        TimedKeys().gun(*StocktakeSheet::codeOf(products[1]));
        enterCount(page, 1);
        QVERIFY(banner->isVisible());
        QVERIFY(counted->item(0)->text().endsWith(QStringLiteral("لم يُحفظ")));
        QVERIFY(QDir().rmdir(file.path() + ".tmp"));
        auto* retry = page->findChild<QPushButton*>("retrySaveButton");
        // Focus on the retry button first shows that a successful retry hands focus back to the
        // search field.
        retry->setFocus();
        retry->click();
        QVERIFY(!banner->isVisible());
        QVERIFY(!counted->item(0)->text().endsWith(QStringLiteral("لم يُحفظ")));
        QTRY_VERIFY(page->findChild<QLineEdit*>("stocktakeSearch")->hasFocus());
    }

private:
    // One demo shared by every test except the cache one; stock changed by one test is what the
    // next one reads.
    DemoService m_demo;
    // Manager token from initTestCase, used for the direct API calls.
    std::string m_token;
    // Directory FakePrinting writes into; it lives as long as the test object.
    QTemporaryDir m_printed;
};

// Builds the application object and runs each private slot, initTestCase first and cleanup after
// every test.
QTEST_MAIN(TestStocktakeEndToEnd)

#include "tst_StocktakeEndToEnd.moc"
