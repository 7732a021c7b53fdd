/*
 * Table-driven tests for the rule functions in talvo::offline. They cover which paths may be
 * cached, which methods count as writes, the freshness and retention windows, the section labels,
 * how role segments are taken from a URL, which writes invalidate records, and which cached URL a
 * given write deletes. Each data slot lists rows, and its matching slot feeds one row's inputs to
 * a single function and compares the result, with no state shared between rows. The invalidation
 * tests first pass URLs through roleSegments, so those rows also depend on its extraction rules.
 */
#include "offline/OfflineRules.h"

#include <QTest>

using namespace talvo::offline;
using namespace std::chrono_literals;

namespace {
// A full URL prefix, so that roleSegments gets real URLs; the rules work on path segments after
// the role.
const QString base = QStringLiteral("https://api.example.test/api/v1");
}

class TestOfflineRules : public QObject
{
    Q_OBJECT

private slots:
    void cacheablePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cacheable");
        // The "organization/location" endpoint is cacheable while "organization-location" is not,
        // so paths match segment by segment rather than by substring.
        QTest::newRow("orders") << "/api/v1/warehouse/orders" << true;
        QTest::newRow("team") << "/api/v1/team" << true;
        QTest::newRow("organization location endpoint") << "/api/v1/organization/location" << true;
        QTest::newRow("auth me") << "/api/v1/auth/me" << false;
        QTest::newRow("auth profile") << "/api/v1/auth/profile" << false;
        QTest::newRow("notifications") << "/api/v1/notifications" << false;
        // Paths below an excluded one, such as a single notification's read action, are excluded
        // too.
        QTest::newRow("notification read") << "/api/v1/notifications/5/read" << false;
        QTest::newRow("app version") << "/api/v1/mobile/app-version" << false;
        QTest::newRow("delivery otp") << "/api/v1/courier/assignments/3/delivery-otp" << false;
        QTest::newRow("organization-location") << "/api/v1/organization-location" << false;
    }
    void cacheablePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, cacheable);
        QCOMPARE(isCacheablePath(path), cacheable);
    }

    void writeMethods_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("write");
        // Methods are matched without regard to case: "put" and "Patch" count as writes.
        for (const char* m : {"POST", "put", "Patch", "DELETE"}) {
            QTest::newRow(m) << QByteArray(m) << true;
        }
        // HEAD, OPTIONS and an empty method are not writes.
        for (const char* m : {"GET", "HEAD", "OPTIONS", ""}) {
            // The empty method needs a printable row name.
            QTest::newRow(*m ? m : "empty") << QByteArray(m) << false;
        }
    }
    void writeMethods()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, write);
        QCOMPARE(isWriteMethod(method), write);
    }

    void windows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("freshSeconds");
        QTest::addColumn<qint64>("keptSeconds");
        // Windows are compared in seconds.
        const qint64 m = 60, h = 3600, d = 86400;
        // Product, catalogue and warehouse list paths stay fresh for 24 h and are kept for 30
        // days.
        QTest::newRow("warehouse products") << "/api/v1/warehouse/products" << 24 * h << 30 * d;
        QTest::newRow("movements") << "/api/v1/warehouse/products/5/movements" << 24 * h << 30 * d;
        QTest::newRow("master catalog") << "/api/v1/warehouse/catalog/master-products" << 24 * h << 30 * d;
        QTest::newRow("warehouses list") << "/api/v1/pharmacy/warehouses" << 24 * h << 30 * d;
        QTest::newRow("warehouse-products") << "/api/v1/pharmacy/warehouse-products" << 24 * h << 30 * d;
        // Freshness and retention are chosen independently: this path takes 24 h freshness from
        // "products" but 7-day retention from "orders".
        QTest::newRow("products and orders") << "/api/v1/x/products/orders" << 24 * h << 7 * d;
        // Money and report paths have the shortest windows, 5 min fresh and 24 h kept.
        QTest::newRow("statement") << "/api/v1/warehouse/finance/statement" << 5 * m << 24 * h;
        QTest::newRow("courier cash") << "/api/v1/courier/cash" << 5 * m << 24 * h;
        QTest::newRow("reports") << "/api/v1/warehouse/reports" << 5 * m << 24 * h;
        // Order, assignment, return and dashboard paths get 15 min fresh and 7 days kept.
        QTest::newRow("orders") << "/api/v1/warehouse/orders" << 15 * m << 7 * d;
        QTest::newRow("order") << "/api/v1/warehouse/orders/57" << 15 * m << 7 * d;
        QTest::newRow("assignments") << "/api/v1/courier/assignments" << 15 * m << 7 * d;
        QTest::newRow("return pickups") << "/api/v1/courier/return-pickups" << 15 * m << 7 * d;
        QTest::newRow("returns") << "/api/v1/warehouse/returns" << 15 * m << 7 * d;
        QTest::newRow("dashboard") << "/api/v1/warehouse/dashboard" << 15 * m << 7 * d;
        QTest::newRow("low stock") << "/api/v1/warehouse/inventory/low-stock" << 15 * m << 7 * d;
        // "direct-sales" does not match a "sales" rule, so it gets the 30 min / 30 day windows
        // like offers and team.
        QTest::newRow("direct-sales is not /sales") << "/api/v1/warehouse/direct-sales" << 30 * m << 30 * d;
        QTest::newRow("offers") << "/api/v1/warehouse/offers" << 30 * m << 30 * d;
        QTest::newRow("replenishment") << "/api/v1/pharmacy/replenishment" << 30 * m << 30 * d;
        QTest::newRow("team") << "/api/v1/team" << 30 * m << 30 * d;
    }
    void windows()
    {
        QFETCH(QString, path);
        QFETCH(qint64, freshSeconds);
        QFETCH(qint64, keptSeconds);
        QCOMPARE(qint64(freshnessWindow(path).count()), freshSeconds);
        QCOMPARE(qint64(retentionWindow(path).count()), keptSeconds);
    }

    void sectionLabels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        // Rows named "X over orders" show precedence: a path holding both segments gets the label
        // of the more specific one, not the orders label.
        QTest::newRow("master products") << "/api/v1/warehouse/catalog/master-products"
                                         << "كتالوج الأدوية";
        QTest::newRow("warehouse-products over orders") << "/api/v1/warehouse-products/orders"
                                                        << "كتالوج الأدوية";
        QTest::newRow("warehouses") << "/api/v1/pharmacy/warehouses"
                                    << "قائمة المذاخر";
        QTest::newRow("inventory over orders") << "/api/v1/warehouse/inventory/orders"
                                               << "المخزون";
        QTest::newRow("assignments over orders") << "/api/v1/courier/assignments/orders"
                                                 << "مهام التوصيل";
        QTest::newRow("return pickups") << "/api/v1/courier/return-pickups"
                                        << "مهام المرتجعات";
        QTest::newRow("orders") << "/api/v1/warehouse/orders"
                                << "الطلبات";
        QTest::newRow("returns") << "/api/v1/warehouse/returns/4"
                                 << "المرتجعات";
        QTest::newRow("dashboard") << "/api/v1/warehouse/dashboard"
                                   << "لوحة المتابعة";
        QTest::newRow("statement") << "/api/v1/warehouse/finance/statement"
                                   << "كشف الحساب";
        QTest::newRow("cash") << "/api/v1/courier/cash"
                              << "التحصيلات";
        QTest::newRow("reports") << "/api/v1/warehouse/reports"
                                 << "التقارير";
        QTest::newRow("sales") << "/api/v1/warehouse/sales"
                               << "المبيعات";
        QTest::newRow("offers") << "/api/v1/warehouse/offers"
                                << "العروض";
        QTest::newRow("replenishment") << "/api/v1/pharmacy/replenishment"
                                       << "الشراء الذكي";
        // Warehouse products and their movements fall back to the generic label that other tests
        // expect for products.
        QTest::newRow("own products") << "/api/v1/warehouse/products"
                                      << "البيانات المحفوظة";
        QTest::newRow("movements") << "/api/v1/warehouse/products/5/movements"
                                   << "البيانات المحفوظة";
    }
    void sectionLabels()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        QCOMPARE(sectionLabel(path), label);
    }

    void roleSegmentsOfUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("segments");
        // The segments start at the role segment and run to the end of the path, including ids and
        // actions.
        QTest::newRow("confirm") << base + "/warehouse/orders/57/confirm"
                                 << QStringList{"warehouse", "orders", "57", "confirm"};
        // The query is dropped, so a role named only in the query gives no segments.
        QTest::newRow("query ignored") << base + "/warehouse/orders?status=pending&page=2"
                                       << QStringList{"warehouse", "orders"};
        // Segments are lower-cased before matching.
        QTest::newRow("lower-cased") << base + "/Warehouse/ORDERS" << QStringList{"warehouse", "orders"};
        // Empty segments from doubled or trailing slashes are dropped, and anything before the
        // role is skipped.
        QTest::newRow("empty segments dropped")
            << "https://h//api//warehouse//orders/" << QStringList{"warehouse", "orders"};
        QTest::newRow("courier") << base + "/courier/assignments/3/deliver"
                                 << QStringList{"courier", "assignments", "3", "deliver"};
        // "warehouse" is taken as the role even when "courier" comes earlier in the path.
        QTest::newRow("warehouse wins over earlier courier")
            << "https://h/courier/x/warehouse/orders" << QStringList{"warehouse", "orders"};
        // A segment that only starts with a role name, like "warehouse-x", is not a role, so the
        // result is empty.
        QTest::newRow("no role") << base + "/team/warehouse-x" << QStringList{};
        QTest::newRow("role only in query") << base + "/team?warehouse=1" << QStringList{};
    }
    void roleSegmentsOfUrls()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, segments);
        QCOMPARE(roleSegments(url), segments);
    }

    void invalidatingWrites_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("invalidating");
        // Warehouse writes on products, orders, returns, offers and direct sales invalidate; team,
        // a bare role and assignments under warehouse do not.
        QTest::newRow("products") << "/warehouse/products" << true;
        QTest::newRow("stock adjustment") << "/warehouse/products/5/stock-adjustments" << true;
        QTest::newRow("order confirm") << "/warehouse/orders/57/confirm" << true;
        QTest::newRow("return receive") << "/warehouse/returns/4/receive" << true;
        QTest::newRow("offer toggle") << "/warehouse/offers/2/toggle" << true;
        QTest::newRow("direct sale") << "/warehouse/direct-sales" << true;
        QTest::newRow("team") << "/warehouse/team" << false;
        QTest::newRow("role only") << "/warehouse" << false;
        // Here roleSegments starts at "warehouse", which gives a segment list with no invalidating
        // rule.
        QTest::newRow("top team") << "/team/warehouse/7/status" << false;
        // Courier writes on assignments, return pickups, cash and daily closing invalidate;
        // courier products do not.
        QTest::newRow("courier deliver") << "/courier/assignments/3/deliver" << true;
        QTest::newRow("courier pickups") << "/courier/return-pickups/3/collect" << true;
        QTest::newRow("courier cash") << "/courier/cash" << true;
        QTest::newRow("courier closing") << "/courier/daily-closing" << true;
        QTest::newRow("courier products") << "/courier/products" << false;
        QTest::newRow("warehouse assignments") << "/warehouse/assignments" << false;
        QTest::newRow("no role") << "/auth/password" << false;
    }
    void invalidatingWrites()
    {
        QFETCH(QString, path);
        QFETCH(bool, invalidating);
        // The path goes through roleSegments first, so these rows rely on its extraction rules.
        QCOMPARE(isInvalidatingWrite(roleSegments(base + path)), invalidating);
    }

    // The whole matrix, row by row of the rule table, plus the near misses that must survive.
    void invalidationMatrix_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("cached");
        QTest::addColumn<bool>("deleted");
        struct Row
        {
            const char* written;
            const char* cached;
            bool deleted;
        };
        // Ids must match: a write on order 57 deletes order 57 but not 58, and a stock adjustment
        // on product 5 clears only product 5's movements. Writes to a list path leave item records
        // alone. A cached URL under the other role, or a bare role URL, is never deleted.
        const Row rows[] = {
            // products
            {"/warehouse/products/5/stock-adjustments", "/warehouse/dashboard", true},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/products?search=a", true},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/inventory/low-stock", true},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/direct-sales/products", true},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/products/5/movements", true},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/products/6/movements", false},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/products/5", false},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/finance/statement", false},
            {"/warehouse/products/5/stock-adjustments", "/warehouse/orders", false},
            {"/warehouse/products", "/warehouse/products", true},
            {"/warehouse/products", "/warehouse/products/5/movements", false},
            // orders
            {"/warehouse/orders/57/start-preparing", "/warehouse/dashboard", true},
            {"/warehouse/orders/57/start-preparing", "/warehouse/orders?status=pending&page=3", true},
            {"/warehouse/orders/57/start-preparing", "/warehouse/orders/57", true},
            {"/warehouse/orders/57/start-preparing", "/warehouse/orders/58", false},
            {"/warehouse/orders/57/start-preparing", "/warehouse/products", false},
            {"/warehouse/orders/57/start-preparing", "/warehouse/finance/statement", false},
            {"/warehouse/orders/57/confirm", "/warehouse/orders", true},
            {"/warehouse/orders/57/confirm", "/warehouse/orders/57", true},
            {"/warehouse/orders/57/confirm", "/warehouse/orders/58", false},
            {"/warehouse/orders/57/confirm", "/warehouse/dashboard", true},
            {"/warehouse/orders/57/confirm", "/warehouse/products", true},
            {"/warehouse/orders/57/confirm", "/warehouse/inventory/low-stock", true},
            {"/warehouse/orders/57/confirm", "/warehouse/direct-sales/products", true},
            {"/warehouse/orders/57/confirm", "/warehouse/products/9/movements", true},
            {"/warehouse/orders/57/confirm", "/warehouse/finance/statement", true},
            {"/warehouse/orders/57/confirm", "/warehouse/products/9", false},
            {"/warehouse/orders/57/confirm", "/warehouse/offers", false},
            {"/warehouse/orders/57/confirm", "/warehouse/returns", false},
            {"/warehouse/orders", "/warehouse/orders/57", false},
            // returns
            {"/warehouse/returns/4/review", "/warehouse/dashboard", true},
            {"/warehouse/returns/4/review", "/warehouse/returns", true},
            {"/warehouse/returns/4/review", "/warehouse/returns/4", true},
            {"/warehouse/returns/4/review", "/warehouse/returns/5", false},
            {"/warehouse/returns/4/review", "/warehouse/products", false},
            {"/warehouse/returns/4/receive", "/warehouse/products", true},
            {"/warehouse/returns/4/receive", "/warehouse/products/2/movements", true},
            {"/warehouse/returns/4/receive", "/warehouse/finance/statement", true},
            {"/warehouse/returns/4/receive", "/warehouse/inventory/low-stock", true},
            {"/warehouse/returns/4/receive", "/warehouse/orders", false},
            // offers
            {"/warehouse/offers/2/toggle", "/warehouse/offers", true},
            {"/warehouse/offers/2/toggle", "/warehouse/direct-sales/products", true},
            {"/warehouse/offers/2/toggle", "/warehouse/offers/2", false},
            {"/warehouse/offers/2/toggle", "/warehouse/dashboard", false},
            // direct sales
            {"/warehouse/direct-sales", "/warehouse/direct-sales", true},
            {"/warehouse/direct-sales", "/warehouse/direct-sales/9/receipt/x", true},
            {"/warehouse/direct-sales", "/warehouse/dashboard", true},
            {"/warehouse/direct-sales", "/warehouse/products", true},
            {"/warehouse/direct-sales", "/warehouse/inventory/low-stock", true},
            {"/warehouse/direct-sales", "/warehouse/products/1/movements", true},
            {"/warehouse/direct-sales", "/warehouse/finance/statement", true},
            {"/warehouse/direct-sales", "/warehouse/orders", true},
            {"/warehouse/direct-sales", "/warehouse/orders/57", false},
            {"/warehouse/direct-sales", "/warehouse/offers", false},
            // not invalidating or other role
            {"/warehouse/team", "/warehouse/dashboard", false},
            {"/warehouse/orders/57/confirm", "/courier/dashboard", false},
            {"/warehouse/orders/57/confirm", "/warehouse", false},
            // courier
            {"/courier/assignments/3/accept", "/courier/dashboard", true},
            {"/courier/assignments/3/accept", "/courier/assignments", true},
            {"/courier/assignments/3/accept", "/courier/assignments/3", true},
            {"/courier/assignments/3/accept", "/courier/assignments/4", false},
            {"/courier/assignments/3/accept", "/courier/cash", false},
            {"/courier/assignments/3/deliver", "/courier/cash", true},
            {"/courier/assignments/3/deliver", "/courier/daily-closing", true},
            {"/courier/assignments/3/deliver", "/courier/return-pickups", false},
            {"/courier/return-pickups/8/collect", "/courier/dashboard", true},
            {"/courier/return-pickups/8/collect", "/courier/return-pickups", true},
            {"/courier/return-pickups/8/collect", "/courier/return-pickups/8", true},
            {"/courier/return-pickups/8/collect", "/courier/return-pickups/9", false},
            {"/courier/return-pickups/8/collect", "/courier/cash", false},
            {"/courier/cash", "/courier/dashboard", true},
            {"/courier/cash", "/courier/cash", true},
            {"/courier/cash", "/courier/daily-closing", true},
            {"/courier/cash", "/courier/assignments", false},
            {"/courier/daily-closing", "/courier/cash", true},
            {"/courier/daily-closing", "/warehouse/dashboard", false},
        };
        for (const Row& row : rows) {
            // Row names pair the written and cached paths; the base prefix is added so
            // roleSegments sees full URLs.
            QTest::addRow("%s -> %s", row.written, row.cached)
                << base + row.written << base + row.cached << row.deleted;
        }
    }
    void invalidationMatrix()
    {
        QFETCH(QString, written);
        QFETCH(QString, cached);
        QFETCH(bool, deleted);
        // Both URLs are reduced to role segments before being compared by the rule.
        QCOMPARE(isInvalidatedBy(roleSegments(written), roleSegments(cached)), deleted);
    }
};

QTEST_GUILESS_MAIN(TestOfflineRules)
#include "tst_OfflineRules.moc"
