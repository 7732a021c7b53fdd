/*
 * Checks the warehouse stock API as the manager account: the shape of stock rows, the low-stock
 * filter, trimmed and literal search, manual stock adjustments with their movement history, and
 * adding products from the master catalogue. initTestCase starts the shared DemoService and signs
 * in once, and the get and post helpers attach that token to every call. Stock changed by one test
 * persists into the next. Because of this, firstRowWithStock is used to pick rows with enough
 * stock, and rowById pages through the list to find a known row again. The refusal tests check
 * both the field named in errors and that no movement or row was added.
 */
#include "DemoService.h"

#include <QTest>
#include <QUrl>

using namespace talvo::demo::test;

namespace {

// Weights the first twelve digits 1,3,1,3,… and requires the thirteenth to be the amount that
// lifts the sum to a multiple of ten. For example, 123456789012 sums to 92, so (10 − 2) % 10 = 8
// and 1234567890128 passes. The outer % 10 turns a sum ending in 0 into a check digit of 0 rather
// than 10.
bool isValidEan13(const std::string& code)
{
    if (code.size() != 13 || code.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (code[static_cast<std::size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == code[12] - '0';
}

// Percent-encodes the UTF-8 bytes of the text, leaving only unreserved characters as they are.
// Arabic letters, spaces, quotes, % and & therefore reach the server as literal query text.
std::string encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

class TestDemoInventory : public QObject
{
    Q_OBJECT

private:
    DemoService m_service;
    // Manager token from initTestCase. An empty value fails the suite there before any test runs.
    std::string m_token;

    HttpReply get(const std::string& path) { return m_service.api("GET", path, std::nullopt, m_token); }
    HttpReply post(const std::string& path, const Json& body) { return m_service.api("POST", path, body, m_token); }

    // Searches only the first page of the stock list. It returns the first row whose available
    // quantity is at least atLeast, or a null Json when none is found.
    Json firstRowWithStock(std::int64_t atLeast)
    {
        // The init-statement keeps the parsed reply alive for the whole loop. Iterating
        // get(...).json["data"] directly would leave the range referring into a temporary that is
        // destroyed before the loop body runs.
        for (const Json all_row = get("/warehouse/products").json; const Json& row : all_row["data"])
            if (row["available_quantity"].get<std::int64_t>() >= atLeast)
                return row;
        return Json();
    }

    // Looks through pages 1 to 19 for the row with this id and returns a null Json if it never
    // appears.
    Json rowById(std::int64_t id)
    {
        for (int page = 1; page < 20; ++page)
            for (const Json all_row = get("/warehouse/products?page=" + std::to_string(page)).json;
                 const Json& row : all_row["data"])
                if (row["id"] == id)
                    return row;
        return Json();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        m_token = m_service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
    }

    void stockRowsHaveTheShapeTheInventoryReads()
    {
        const HttpReply reply = get("/warehouse/products");
        QCOMPARE(reply.status, 200);
        // The seed holds at least 300 stock rows.
        QVERIFY(reply.json["total"].get<int>() >= 300);
        for (const Json& row : reply.json["data"]) {
            QVERIFY(row["id"].is_number_integer());
            QVERIFY(row["product"]["trade_name_ar"].is_string());
            for (const char* key : {"stock_quantity", "reserved_quantity", "available_quantity",
                                    "minimum_stock_quantity", "unit_price_iqd"})
                QVERIFY2(row[key].is_number_integer(), key);
            // available is stock minus reserved, floored at zero. For example, stock 5 with 8
            // reserved shows 0, not −3.
            QCOMPARE(row["available_quantity"].get<std::int64_t>(),
                     std::max<std::int64_t>(0, row["stock_quantity"].get<std::int64_t>() -
                                                   row["reserved_quantity"].get<std::int64_t>()));
            QVERIFY(row["expiry_date"].is_null() || row["expiry_date"].is_string());
        }
    }

    void lowStockFilterReturnsOnlyLowRows()
    {
        // The filtered total must be above zero and below the unfiltered total, and every returned
        // row has available at or under its minimum.
        const Json page = get("/warehouse/products?low_stock=1").json;
        QVERIFY(page["total"].get<int>() > 0);
        QVERIFY(page["total"].get<int>() < get("/warehouse/products").json["total"].get<int>());
        for (const Json& row : page["data"])
            QVERIFY(row["available_quantity"].get<std::int64_t>() <= row["minimum_stock_quantity"].get<std::int64_t>());
    }

    void searchFindsByNameSkuAndBarcode()
    {
        // Takes the first row on page 1 that has both a barcode and a SKU, so that all three
        // search keys below can be tried on the same row.
        Json withBarcode;
        for (const Json all_row = get("/warehouse/products").json; const Json& row : all_row["data"])
            if (row["product"]["barcode"].is_string() && row["sku"].is_string()) {
                withBarcode = row;
                break;
            }
        QVERIFY(withBarcode.is_object());
        const std::string barcode = withBarcode["product"]["barcode"];
        QVERIFY(isValidEan13(barcode));
        for (const std::string& q : {barcode, withBarcode["sku"].get<std::string>(),
                                     withBarcode["product"]["trade_name_ar"].get<std::string>()}) {
            // Each key is sent with two leading spaces and one trailing space. A match therefore
            // also shows that the search text is trimmed.
            const Json page = get("/warehouse/products?q=" + encoded("  " + q + " ")).json;
            bool found = false;
            for (const Json& row : page["data"])
                found = found || row["id"] == withBarcode["id"];
            QVERIFY2(found, q.c_str());
        }
    }

    // Each row holds text that would change a query if it were pasted into SQL or LIKE. Expecting
    // zero hits shows that % and _ are matched as characters, and the later total shows the table
    // still holds its 300 or more rows.
    void searchTextIsNeverSql_data()
    {
        QTest::addColumn<QString>("q");
        QTest::newRow("quote") << "' OR 1=1 --";
        QTest::newRow("wildcards taken literally") << "%_%";
        QTest::newRow("underscore") << "_";
        QTest::newRow("statement") << "x'); DROP TABLE warehouse_products; --";
    }

    void searchTextIsNeverSql()
    {
        QFETCH(QString, q);
        const HttpReply reply = get("/warehouse/products?q=" + encoded(q.toStdString()));
        QCOMPARE(reply.status, 200);
        QVERIFY((reply.json["total"]) == (Json(0)));
        QVERIFY(get("/warehouse/products").json["total"].get<int>() >= 300);
    }

    void adjustments_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("quantity");
        QTest::newRow("in") << "adjustment_in" << 25;
        QTest::newRow("out") << "adjustment_out" << 3;
        QTest::newRow("correction to a count") << "correction" << 7;
    }

    void adjustments()
    {
        QFETCH(QString, type);
        QFETCH(int, quantity);
        // Needing 20 available keeps the out row's 3 within stock. The rows run in order on the
        // same table, so after the correction sets the stock to 7, later tests pick a different
        // row.
        const Json row = firstRowWithStock(20);
        QVERIFY(row.is_object());
        const std::int64_t id = row["id"];
        const std::int64_t before = row["stock_quantity"];
        const std::string base = "/warehouse/products/" + std::to_string(id);
        const HttpReply reply =
            post(base + "/stock-adjustments",
                 Json{{"quantity_delta", quantity}, {"movement_type", type.toStdString()}, {"reason", "  جرد  "}});
        QCOMPARE(reply.status, 201);
        // in adds, out subtracts, and correction sets the stock to the counted quantity. For
        // example, from 50, a correction of 7 expects 7, and the movement's delta is 7 − 50 = −43.
        const std::int64_t expected = type == "adjustment_in"    ? before + quantity
                                      : type == "adjustment_out" ? before - quantity
                                                                 : quantity;
        QCOMPARE(rowById(id)["stock_quantity"].get<std::int64_t>(), expected);
        // The movement list is read newest first, so item 0 is the adjustment just made. Its
        // reason must come back with the surrounding spaces removed.
        const Json newest = get(base + "/movements").json["data"][0];
        QCOMPARE(newest["movement_type"].get<std::string>(), type.toStdString());
        QCOMPARE(newest["quantity_delta"].get<std::int64_t>(), expected - before);
        QCOMPARE(newest["stock_before"].get<std::int64_t>(), before);
        QCOMPARE(newest["stock_after"].get<std::int64_t>(), expected);
        QCOMPARE(newest["reason"].get<std::string>(), std::string("جرد"));
        QVERIFY(newest["created_by"]["name"].is_string());
        QVERIFY(newest["created_at"].is_string());
    }

    // Each body must be refused with 422 and an error under the named field: a zero, negative or
    // fractional delta, a blank reason, the sale type (which the rows show cannot be entered by
    // hand), and an out quantity above the stock.
    void refusedAdjustments_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("zero") << QByteArray(R"({"quantity_delta":0,"movement_type":"adjustment_in","reason":"x"})")
                              << "quantity_delta";
        QTest::newRow("negative") << QByteArray(R"({"quantity_delta":-3,"movement_type":"adjustment_in","reason":"x"})")
                                  << "quantity_delta";
        QTest::newRow("fraction") << QByteArray(
                                         R"({"quantity_delta":2.5,"movement_type":"adjustment_in","reason":"x"})")
                                  << "quantity_delta";
        QTest::newRow("blank reason") << QByteArray(
                                             R"({"quantity_delta":2,"movement_type":"adjustment_in","reason":"  "})")
                                      << "reason";
        QTest::newRow("sale is not manual")
            << QByteArray(R"({"quantity_delta":2,"movement_type":"sale","reason":"x"})") << "movement_type";
        QTest::newRow("more out than stock")
            << QByteArray(R"({"quantity_delta":999999,"movement_type":"adjustment_out","reason":"x"})")
            << "quantity_delta";
    }

    void refusedAdjustments()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        // Any row with stock will do, since every body here must fail before anything is changed.
        const Json row = firstRowWithStock(1);
        const std::string base = "/warehouse/products/" + std::to_string(row["id"].get<std::int64_t>());
        // Movement count before the call. An equal count after the refusal shows that no movement
        // was written.
        const std::int64_t movements = get(base + "/movements").json["total"];
        // apiRaw takes the body as written text, so values such as 2.5 reach the server exactly as
        // they appear in the row.
        const HttpReply reply = m_service.apiRaw("POST", base + "/stock-adjustments", body.toStdString(), m_token);
        QCOMPARE(reply.status, 422);
        QVERIFY2(reply.json["errors"].contains(field.toStdString()), reply.body.c_str());
        QCOMPARE(get(base + "/movements").json["total"].get<std::int64_t>(), movements);
    }

    void unknownRowIsNotFound()
    {
        // An id that does not exist gives 404 both for reading movements and for posting an
        // adjustment.
        QCOMPARE(get("/warehouse/products/99999999/movements").status, 404);
        QCOMPARE(post("/warehouse/products/99999999/stock-adjustments",
                      Json{{"quantity_delta", 1}, {"movement_type", "adjustment_in"}, {"reason", "x"}})
                     .status,
                 404);
    }

    void masterCatalogueIsSearchableWithValidBarcodes()
    {
        // The catalogue holds at least 1000 products. Every product listed on the first page has
        // the text fields, and either no barcode or a valid EAN-13.
        const Json page = get("/warehouse/catalog/master-products").json;
        QVERIFY(page["total"].get<int>() >= 1000);
        for (const Json& p : page["data"]) {
            QVERIFY(p["id"].is_number_integer());
            QVERIFY(p["trade_name_ar"].is_string());
            QVERIFY(p["scientific_name_ar"].is_string());
            QVERIFY(p["strength"].is_string() && p["dosage_form"].is_string() && p["pack_size"].is_string());
            QVERIFY(p["barcode"].is_null() || isValidEan13(p["barcode"]));
        }
        // Search by scientific name: every hit must contain the Arabic query in
        // scientific_name_ar.
        const Json byScientific = get("/warehouse/catalog/master-products?q=" + encoded("أموكسيسيلين")).json;
        QVERIFY(byScientific["total"].get<int>() > 0);
        for (const Json& p : byScientific["data"])
            QVERIFY(p["scientific_name_ar"].get<std::string>().find("أموكسيسيلين") != std::string::npos);
    }

    void addingACatalogueProduct()
    {
        Json candidate;
        // Takes the first catalogue product not yet stocked by this warehouse. Adding it must work
        // once and then be refused as a duplicate.
        for (const Json all_p = get("/warehouse/catalog/master-products").json; const Json& p : all_p["data"])
            if (!p["in_warehouse"].get<bool>()) {
                candidate = p;
                break;
            }
        QVERIFY(candidate.is_object());
        const std::int64_t total = get("/warehouse/products").json["total"];
        // 2028-02-29 is a real leap day. The refused-addition rows use 2027-02-30, which is not a
        // date, to show that the date is checked against the calendar.
        const Json body{{"product_id", candidate["id"]},
                        {"opening_quantity", 40},
                        {"unit_price_iqd", 2750},
                        {"minimum_stock_quantity", 5},
                        {"bonus_quantity", 0},
                        {"cost_price_iqd", 2000},
                        {"sku", "NEW-001"},
                        {"shelf_location", "Z-9"},
                        {"expiry_date", "2028-02-29"}};
        const HttpReply reply = post("/warehouse/products", body);
        QCOMPARE(reply.status, 201);
        QCOMPARE(get("/warehouse/products").json["total"].get<std::int64_t>(), total + 1);
        // Finds the new row by its SKU, which appears nowhere else in the seed. Its opening
        // quantity becomes the stock.
        const Json row = get("/warehouse/products?q=NEW-001").json["data"][0];
        QVERIFY((row["stock_quantity"]) == (Json(40)));
        QVERIFY((row["product_id"]) == (candidate["id"]));
        // Adding a product writes one opening_balance movement, which is the newest entry in its
        // history.
        const Json opening = get("/warehouse/products/" + std::to_string(row["id"].get<int>()) + "/movements").json;
        QCOMPARE(opening["data"][0]["movement_type"].get<std::string>(), std::string("opening_balance"));

        // Posting the same product again is refused under product_id, and the stock total stays at
        // one more than before.
        const HttpReply duplicate = post("/warehouse/products", body);
        QCOMPARE(duplicate.status, 422);
        QVERIFY(duplicate.json["errors"].contains("product_id"));
        QCOMPARE(get("/warehouse/products").json["total"].get<std::int64_t>(), total + 1);
    }

    // Each body must be refused under the named field: an unknown product, a negative opening
    // quantity, a missing price, an impossible date, and a SKU sent as a number.
    void refusedAdditions_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("unknown product") << QByteArray(
                                                R"({"product_id":99999999,"opening_quantity":1,"unit_price_iqd":1})")
                                         << "product_id";
        QTest::newRow("negative opening")
            << QByteArray(R"({"product_id":2,"opening_quantity":-1,"unit_price_iqd":1})") << "opening_quantity";
        QTest::newRow("price missing") << QByteArray(R"({"product_id":2,"opening_quantity":1})") << "unit_price_iqd";
        QTest::newRow("bad date")
            << QByteArray(R"({"product_id":2,"opening_quantity":1,"unit_price_iqd":1,"expiry_date":"2027-02-30"})")
            << "expiry_date";
        QTest::newRow("sku as number") << QByteArray(
                                              R"({"product_id":2,"opening_quantity":1,"unit_price_iqd":1,"sku":5})")
                                       << "sku";
    }

    void refusedAdditions()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        const HttpReply reply = m_service.apiRaw("POST", "/warehouse/products", body.toStdString(), m_token);
        QCOMPARE(reply.status, 422);
        QVERIFY2(reply.json["errors"].contains(field.toStdString()), reply.body.c_str());
    }
};

QTEST_GUILESS_MAIN(TestDemoInventory)
#include "tst_DemoInventory.moc"
