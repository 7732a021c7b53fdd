// Every list screen, loaded twice with the first answer arriving after the second: the screen shows the
// second answer's rows. The realistic case is a gun scan starting a search while the typed one is still on its
// way.

#include "support/WarehouseFixture.h"
#include "warehouse/catalog/MasterCatalogPicker.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/inventory/StockMovementsScreen.h"
#include "warehouse/offers/OffersScreen.h"
#include "warehouse/returns/ReturnsScreen.h"

#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace talvo;
using namespace talvo::test;
using Json = nlohmann::ordered_json;

namespace {

// One value for each list screen, used as the data column that picks the screen to build.
enum class ListScreen { stock, movements, catalogPicker, returns, offers };

// The screen under test, how to load it again, and the ids (or stock levels) of the rows it shows.
struct Shown
{
    // Adding it to the layout reparents it into the test's window, which then deletes it.
    QWidget* page = nullptr;
    std::function<void()> reload;
    std::function<bool()> loading;
    // Row ids, or stock-after levels for the movements screen, in the order shown.
    std::function<QList<qint64>()> rows;
};

// Every screen offers `reload()` and `isLoading()`. Only the way its rows are read differs, so
// that part is passed in.
template <typename Screen>
Shown shownOf(Screen* screen, std::function<QList<qint64>()> rows)
{
    return {screen, [screen] { screen->reload(); }, [screen] { return screen->isLoading(); }, std::move(rows)};
}

// Each screen is created without a parent. Ownership passes to the window only when the test adds
// the page to its layout.
Shown build(ListScreen kind, WarehouseService& service)
{
    switch (kind) {
    case ListScreen::stock: {
        auto* screen = new InventoryScreen(service);
        return shownOf(screen, [screen] {
            QList<qint64> ids;
            for (const WarehouseProduct& product : screen->products()) {
                ids.append(product.id);
            }
            return ids;
        });
    }
    case ListScreen::movements: {
        // The movements screen is built for stock row 7, which matches the `/products/7/movements`
        // path in the data. Movements carry no id, so `stock_after` identifies which answer is
        // shown.
        auto* screen = new StockMovementsScreen(
            service, WarehouseProduct::parse(Json::parse(R"({"id":7,"product":{"name_ar":"بنادول"}})")));
        return shownOf(screen, [screen] {
            QList<qint64> levels;
            for (const StockMovement& movement : screen->movements()) {
                levels.append(movement.stockAfter);
            }
            return levels;
        });
    }
    case ListScreen::catalogPicker: {
        auto* screen = new MasterCatalogPicker(service);
        return shownOf(screen, [screen] {
            QList<qint64> ids;
            for (const MasterProduct& product : screen->products()) {
                ids.append(product.id);
            }
            return ids;
        });
    }
    case ListScreen::returns: {
        auto* screen = new ReturnsScreen(service);
        return shownOf(screen, [screen] {
            QList<qint64> ids;
            for (const auto& entry : screen->returns()) {
                // Returns are read as raw JSON entries, and a missing id reads as 0.
                ids.append(entry.value("id", qint64(0)));
            }
            return ids;
        });
    }
    case ListScreen::offers: {
        auto* screen = new OffersScreen(service);
        return shownOf(screen, [screen] {
            QList<qint64> ids;
            for (const Offer& offer : screen->offers()) {
                ids.append(offer.id);
            }
            return ids;
        });
    }
    }
    // Reached only for a value outside the enum. It returns an empty `Shown` with a null page.
    return {};
}

} // namespace

Q_DECLARE_METATYPE(ListScreen)

class TestSupersededLoads : public QObject
{
    Q_OBJECT

private slots:
    // Each screen gets two one-row answers on the same path. The first answer's row is 1 and the
    // second's is 2, so the rows shown reveal which answer won.
    void lateFirstAnswerLeavesTheSecondsRows_data()
    {
        QTest::addColumn<ListScreen>("screen");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("stock tab") << ListScreen::stock << QByteArray("/api/v1/warehouse/products")
                                   << QByteArray(R"({"current_page":1,"last_page":1,"data":[{"id":1,"product":{"name_ar":"أول"}}]})")
                                   << QByteArray(R"({"current_page":1,"last_page":1,"data":[{"id":2,"product":{"name_ar":"ثان"}}]})");
        QTest::newRow("stock movements")
            << ListScreen::movements << QByteArray("/api/v1/warehouse/products/7/movements")
            << QByteArray(R"({"data":[{"movement_type":"opening_balance","quantity_delta":1,"stock_before":0,"stock_after":1}]})")
            << QByteArray(R"({"data":[{"movement_type":"opening_balance","quantity_delta":2,"stock_before":0,"stock_after":2}]})");
        QTest::newRow("catalogue picker") << ListScreen::catalogPicker
                                          << QByteArray("/api/v1/warehouse/catalog/master-products")
                                          << QByteArray(R"({"data":[{"id":1,"name_ar":"أول"}]})")
                                          << QByteArray(R"({"data":[{"id":2,"name_ar":"ثان"}]})");
        QTest::newRow("returns") << ListScreen::returns << QByteArray("/api/v1/warehouse/returns")
                                 << QByteArray(R"({"data":[{"id":1,"status":"requested","items":[]}]})")
                                 << QByteArray(R"({"data":[{"id":2,"status":"requested","items":[]}]})");
        QTest::newRow("offers") << ListScreen::offers << QByteArray("/api/v1/warehouse/offers")
                                << QByteArray(R"({"data":[{"id":1,"title_ar":"أول","is_active":true}]})")
                                << QByteArray(R"({"data":[{"id":2,"title_ar":"ثان","is_active":true}]})");
    }
    void lateFirstAnswerLeavesTheSecondsRows()
    {
        QFETCH(ListScreen, screen);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        WarehouseFixture f;
        ScriptedAnswer late = ScriptedAnswer::json(200, first);
        // The first answer's headers wait 300 ms, so it lands after the second request has already
        // been answered.
        late.delayBeforeHeadersMs = 300;
        f.server.enqueue("GET", path, late);
        f.server.enqueue("GET", path, ScriptedAnswer::json(200, second));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        const Shown shown = build(screen, f.service);
        layout->addWidget(shown.page);
        window.resize(1440, 900);
        window.show();
        // The screen's own first load must be in flight before `reload()`. Otherwise the reload
        // could become the first request, and nothing would be superseded.
        QTRY_COMPARE(f.requestsTo("GET", path).size(), 1);
        shown.reload();
        QTRY_COMPARE(f.requestsTo("GET", path).size(), 2);
        // The second answer is shown first; the late first one then reaches the screen before the check.
        QTRY_COMPARE(shown.rows(), QList<qint64>{2});
        // Waits until the delayed first answer has been delivered. The rows must still be the
        // second answer's afterwards.
        QVERIFY(f.server.waitForAnswers());
        QCOMPARE(shown.rows(), QList<qint64>{2});
        // The late answer must not leave the screen showing a load in progress.
        QVERIFY(!shown.loading());
        // Exactly two requests were made: the stale answer prompts no retry or further load.
        QCOMPARE(f.server.requestCount(), 2);
    }
};

QTEST_MAIN(TestSupersededLoads)
#include "tst_SupersededLoads.moc"
