/*
 * End-to-end GUI tests that drive the warehouse screens against a running demo service.
 * initTestCase starts the service once and signs in as manager, and every test reuses that token,
 * both to read its data straight from the API and, in the shell test, to seed a session. init
 * clears the process-wide scanned-barcode holder before each test, so one test's scan cannot leak
 * into the next. Each test picks real rows through m_demo.api, builds a window around the screen
 * under test, waits on loading flags with QTRY macros, then acts through widgets found by object
 * name and checks both model state and shown text.
 */
#include "DemoService.h"
#include "support/DemoClient.h"
#include "support/TimedKeys.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "session/SessionStore.h"
#include "shell/HomeShell.h"
#include "support/FakeSecureStore.h"
#include "ui/Bidi.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/catalog/AddStockProductDialog.h"
#include "warehouse/catalog/MasterCatalogPicker.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/stocktake/StocktakeScreen.h"
#include "warehouse/inventory/StockAdjustmentDialog.h"
#include "warehouse/inventory/MovementListModel.h"
#include "warehouse/inventory/StockMovementsScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/scanning/ScannedBarcodeBanner.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"
#include "support/ShownText.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// A barcode gun's keys, at its pace, into the window that has the keyboard.
void gunScan(const QString& code)
{
    // Keys go to whichever widget has focus, so callers first make sure a focus widget exists, as
    // the tests do with QTRY_VERIFY(QApplication::focusWidget()).
    TimedKeys keys;
    keys.gun(code);
}

} // namespace

// Stock, catalogue and scanning against the real demo service.
class TestStockEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test-only locations, so the settings and caches the
        // screens write do not touch the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        // A failed start or sign-in aborts the whole test case, since every test needs m_token.
        QVERIFY(m_demo.start());
        m_token = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
    }

    void init() { ScannedBarcodeHolder::instance().setValue(std::nullopt); }

    void gunScanInTheShellFindsTheProductInTheStockTab()
    {
        // A stock row far down the list, found only by its barcode.
        const Json rows = m_demo.api("GET", "/warehouse/products?page=4", std::nullopt, m_token).json["data"];
        QString barcode;
        QString name;
        for (const Json& row : rows) {
            if (row["product"]["barcode"].is_string()) {
                barcode = QString::fromStdString(row["product"]["barcode"].get<std::string>());
                name = QString::fromStdString(row["product"]["trade_name_ar"].get<std::string>());
                break;
            }
        }
        QVERIFY(!barcode.isEmpty());

        // The token is stored under SessionStore::tokenKey so the session store finds a signed-in
        // user; the coroutine passed to it does nothing.
        auto secure = std::make_shared<FakeSecureStore>();
        secure->set(SessionStore::tokenKey, QString::fromStdString(m_token));
        auto store = std::make_shared<SessionStore>(secure, Clock::system(),
                                                    [](QString) -> QCoro::Task<void> { co_return; });
        // Declared before the window, so the window and its shell are destroyed before the
        // temporary cache directory is removed.
        QTemporaryDir cacheDirectory;
        HomeShellConfig config;
        config.baseUrl = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_demo.apiPort());
        config.sessionStore = store;
        config.cacheDirectory = cacheDirectory.path();
        // The test's own token is spliced into a session whose only organization is an approved
        // warehouse.
        const UserSession session = UserSession::parse(nlohmann::ordered_json::parse(
            R"({"token":")" + m_token + R"(","user":{"id":1,"name":"أحمد كريم الساعدي"},
            "approval":{"organizations":[{"id":1,"type":"warehouse","status":"approved","name":"مذخر الرافدين"}]}})"));
        QWidget window;
        window.resize(1440, 900);
        auto* shell = new HomeShell(session, config, [] {}, &window);
        shell->resize(window.size());
        window.show();
        // The window must be active for the gun's key events to be delivered to it.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The tabs behind the dashboard are built right after its first frame.
        QTRY_VERIFY(shell->hasAllTabs());
        auto* inventory = shell->findChild<InventoryScreen*>();
        QVERIFY(inventory);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory->isLoading(), 10000);
        // More than one row is needed so that the single row after the scan proves the search
        // narrowed the list.
        QVERIFY(inventory->products().size() > 1);

        // Focus on the shell's scan button, so the keys land inside the shell rather than in no
        // widget at all.
        shell->findChild<QToolButton*>("scanButton")->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        gunScan(barcode);
        // Checked without QTRY, so the holder, the banner and the search text must already be set
        // by the time gunScan returns.
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::optional<QString>(barcode));
        QCOMPARE(shell->findChild<ScannedBarcodeBanner*>()->shownText(), QStringLiteral("تم مسح الباركود: ") + barcode);
        QCOMPARE(inventory->searchText(), barcode);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory->isLoading(), 10000);
        // The scan triggers a reload filtered by the barcode, which must leave exactly the one
        // chosen product.
        QCOMPARE(inventory->products().size(), 1);
        QCOMPARE(inventory->products().first().name, name);

        // The stock tab's entry to the stocktake, placed there by the shell.
        shell->selectTab(HomeShell::inventory);
        auto* stocktake = inventory->findChild<QPushButton*>("stocktakeButton");
        QVERIFY(stocktake);
        QVERIFY(stocktake->isVisible());
        stocktake->click();
        QTRY_VERIFY(window.findChild<StocktakeScreen*>());
        auto* page = window.findChild<StocktakeScreen*>();
        QVERIFY(page->isVisible());
        // A posting that sent adjustments reloads the stock list under the page.
        QVERIFY(!inventory->isLoading());
        emit page->stockChanged();
        QVERIFY(inventory->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!inventory->isLoading(), 10000);
    }

    void correctionShowsInTheRowHistory()
    {
        DemoClient client(m_demo);
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(client.service, &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
        // The third row; its newest movement's stock_after is taken as the current stock, which
        // requires that row to have at least one movement.
        const WarehouseProduct row = screen->products().at(2);
        const Json before = m_demo.api("GET", "/warehouse/products/" + std::to_string(row.id) + "/movements",
                                       std::nullopt, m_token).json["data"][0];
        const qint64 stockBefore = before["stock_after"].get<qint64>();

        screen->adjustStock(2);
        // The dialog opens as a top-level window, so it is found by object name outside the
        // screen.
        auto* dialog = topLevel<StockAdjustmentDialog>("stockAdjustmentDialog");
        QVERIFY(dialog);
        // The third entry; the checks below expect it to record a correction movement.
        dialog->findChild<QComboBox*>("movementType")->setCurrentIndex(2);
        // Counted quantity is seven above the stock, e.g. 40 becomes 47, giving the +7 delta
        // checked below.
        const qint64 counted = stockBefore + 7;
        dialog->findChild<QLineEdit*>("quantityInput")->setText(QString::number(counted));
        dialog->findChild<QPlainTextEdit*>("reasonInput")->setPlainText(QStringLiteral("جرد نهاية الشهر"));
        dialog->findChild<QPushButton*>("saveButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(transientText(screen), QStringLiteral("تم تسجيل حركة المخزون."), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);

        // The list reloads after the save and rows may move, so the row is found again by id.
        int index = -1;
        for (int i = 0; i < screen->products().size(); ++i) {
            if (screen->products().at(i).id == row.id) {
                index = i;
            }
        }
        QVERIFY(index >= 0);
        // showMovements pushes the history page onto the window's page stack, which is why it is
        // taken from the top.
        screen->showMovements(index);
        auto* history = qobject_cast<StockMovementsScreen*>(ui::PageStack::top(&window));
        QVERIFY(history);
        QTRY_VERIFY_WITH_TIMEOUT(!history->isLoading(), 10000);
        QVERIFY(!history->movements().isEmpty());
        // Movements come newest first, so the first one is the correction just recorded.
        const StockMovement newest = history->movements().first();
        QCOMPARE(newest.movementType, QStringLiteral("correction"));
        QCOMPARE(newest.quantityDelta, qint64(7));
        QCOMPARE(newest.stockBefore, stockBefore);
        QCOMPARE(newest.stockAfter, counted);
        const QModelIndex newestRow = history->model().index(0);
        QCOMPARE(newestRow.data(MovementListModel::titleRole).toString(), QStringLiteral("تصحيح جرد"));
        // Texts are wrapped with the Bidi helpers so they match the direction-wrapped strings the
        // model returns; the subtitle starts with the reason and a newline.
        QCOMPARE(newestRow.data(MovementListModel::deltaRole).toString(), ui::Bidi::leftToRight(QStringLiteral("+7")));
        QVERIFY(newestRow.data(MovementListModel::subtitleRole).toString().startsWith(ui::Bidi::rightToLeft(QStringLiteral("جرد نهاية الشهر\n"))));
    }

    void productAddedFromTheCatalogueAppearsInTheList()
    {
        // A catalogue drug that the warehouse does not stock yet.
        const Json catalogue =
            m_demo.api("GET", "/warehouse/catalog/master-products?page=2", std::nullopt, m_token).json["data"];
        Json chosen;
        for (const Json& product : catalogue) {
            // Needs a drug not yet stocked and with a barcode, so the picker search can narrow to
            // it.
            if (!product["in_warehouse"].get<bool>() && product["barcode"].is_string()) {
                chosen = product;
                break;
            }
        }
        // A default Json is null, so this fails when no catalogue product qualified.
        QVERIFY(chosen.is_object());
        const QString barcode = QString::fromStdString(chosen["barcode"].get<std::string>());
        const QString name = QString::fromStdString(chosen["trade_name_ar"].get<std::string>());

        DemoClient client(m_demo);
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new InventoryScreen(client.service, &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
        // addProduct pushes the catalogue picker onto the window's page stack.
        screen->addProduct();
        auto* picker = qobject_cast<MasterCatalogPicker*>(ui::PageStack::top(&window));
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading(), 10000);
        picker->findChild<QLineEdit*>("searchInput")->setText(barcode);
        QTest::keyClick(picker->findChild<QLineEdit*>("searchInput"), Qt::Key_Return);
        // Return starts the search; waits until it ends with exactly the one barcode match.
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading() && picker->products().size() == 1, 10000);
        picker->choose(0);
        QTRY_VERIFY(topLevel<AddStockProductDialog>("addStockProductDialog"));
        auto* dialog = topLevel<AddStockProductDialog>("addStockProductDialog");
        // Choosing the product prefills the SKU field with its barcode.
        QCOMPARE(dialog->field(AddStockProductDialog::sku)->text(), barcode);
        dialog->field(AddStockProductDialog::opening)->setText(QStringLiteral("120"));
        dialog->field(AddStockProductDialog::unitPrice)->setText(QStringLiteral("4750"));
        dialog->field(AddStockProductDialog::shelf)->setText(QStringLiteral("B-02"));
        dialog->findChild<QPushButton*>("addButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(transientText(screen), QStringLiteral("تمت إضافة المادة إلى المخزون."), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
        QVERIFY(!screen->products().isEmpty());
        // The newly added product is expected at the head of the reloaded list, with the opening
        // quantity as available stock.
        QCOMPARE(screen->products().first().name, name);
        QCOMPARE(screen->products().first().availableQuantity, qint64(120));
        QCOMPARE(screen->products().first().unitPriceIqd, qint64(4750));
    }

    void gunScanOnAnOrderAwaitingReviewMarksTheLine()
    {
        const Json waiting = m_demo.api("GET", "/warehouse/orders?status=submitted", std::nullopt, m_token).json["data"];
        qint64 orderId = 0;
        qint64 lineId = 0;
        QString key;
        for (const Json& summary : waiting) {
            // Fetches each submitted order's details until one has a line whose product has a
            // barcode; the inner break leaves only the items loop, so a nonzero orderId ends the
            // outer one.
            const Json order = m_demo.api("GET", "/warehouse/orders/" + std::to_string(summary["id"].get<int>()),
                                          std::nullopt, m_token).json;
            for (const Json& item : order["items"]) {
                if (item["product"].is_object() && item["product"]["barcode"].is_string()) {
                    orderId = summary["id"].get<int>();
                    lineId = item["id"].get<int>();
                    key = QString::fromStdString(item["product"]["barcode"].get<std::string>());
                    break;
                }
            }
            if (orderId) {
                break;
            }
        }
        QVERIFY(orderId);

        DemoClient client(m_demo);
        QWidget window;
        window.resize(1440, 900);
        // The window is shown and activated before the screen is pushed, so the screen can take
        // focus once its order loads.
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* screen = new OrderFulfilmentScreen(client.service, orderId);
        ui::PageStack::push(&window, screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->order().has_value(), 10000);
        QTRY_VERIFY(QApplication::focusWidget());
        gunScan(key);
        // The scan must mark exactly that one line and then move focus to its quantity field,
        // named after the line id, e.g. quantity_15.
        QCOMPARE(screen->matchedLineIds(), QSet<qint64>{lineId});
        QTRY_COMPARE(QApplication::focusWidget(), screen->findChild<QLineEdit*>(QStringLiteral("quantity_%1").arg(lineId)));
    }

private:
    DemoService m_demo;
    std::string m_token;
};

QTEST_MAIN(TestStockEndToEnd)
#include "tst_StockEndToEnd.moc"
