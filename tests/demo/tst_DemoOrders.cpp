/*
 * Walks warehouse orders through the API as the manager: dashboard and list shape, paging and
 * status filters, line details, access from another warehouse, refused confirmations, and the
 * confirm, prepare and ready steps with their effects on stock, movements and the finance ledger.
 * One DemoService and one token are shared by all tests. Each test picks the newest order in the
 * status it needs with orderWithStatus, so a confirm in one test moves that order out of submitted
 * and the next test picks another. Effects are measured before and after through stockOf,
 * movementCount, balance and ledgerCount. The courier's dispatch and delivery are done through the
 * control port.
 */
#include "DemoService.h"

#include <QTest>

#include <map>
#include <set>

using namespace talvo::demo::test;

namespace {

// The eight order statuses, which become one statusFilter row each. The seed is expected to hold
// at least one order in every one of them.
const std::vector<std::string> kStatuses = {"submitted", "confirmed",        "partially_confirmed",
                                            "preparing", "out_for_delivery", "delivered",
                                            "rejected",  "cancelled"};

} // namespace

class TestDemoOrders : public QObject
{
    Q_OBJECT

private:
    DemoService m_service;
    std::string m_token;

    // Turns any non-200 reply into a null Json, so the field checks that follow fail on it instead
    // of reading an error body.
    Json get(const std::string& path)
    {
        const HttpReply reply = m_service.api("GET", path, std::nullopt, m_token);
        return reply.status == 200 ? reply.json : Json();
    }

    // The id of the newest order with this status (the list is newest first).
    std::int64_t orderWithStatus(const std::string& status)
    {
        const Json page = get("/warehouse/orders?status=" + status);
        return page["data"].empty() ? 0 : page["data"][0]["id"].get<std::int64_t>();
    }

    std::int64_t stockOf(std::int64_t warehouseProductId)
    {
        // The movement history's newest row carries the current stock.
        const Json page = get("/warehouse/products/" + std::to_string(warehouseProductId) + "/movements");
        // Assumes the row has at least one movement, since it reads item 0 of the history.
        return page["data"][0]["stock_after"].get<std::int64_t>();
    }

    std::int64_t movementCount(std::int64_t warehouseProductId)
    {
        return get("/warehouse/products/" + std::to_string(warehouseProductId) + "/movements")["total"];
    }

    // Net balance and ledger entry count from the warehouse's finance statement, compared before
    // and after each order step.
    std::int64_t balance() { return get("/warehouse/finance/statement")["summary"]["balance"]; }
    std::int64_t ledgerCount() { return get("/warehouse/finance/statement")["entries"]["total"]; }

    // Builds a confirm body that sets each line to what the stock allows: the smaller of requested
    // and stock, with the first line lowered by reduceFirstBy and floored at 0. For example,
    // requested 10, stock 6 and reduce 1 give 5. The notes carry spaces at both ends to check
    // trimming.
    Json confirmBody(const Json& order, int reduceFirstBy = 0)
    {
        Json items = Json::array();
        bool first = true;
        for (const Json& line : order["items"]) {
            std::int64_t quantity = line["requested_quantity"].get<std::int64_t>();
            quantity = std::min(quantity, line["warehouse_product"]["stock_quantity"].get<std::int64_t>());
            if (first)
                quantity = std::max<std::int64_t>(0, quantity - reduceFirstBy);
            first = false;
            items.push_back(Json{{"id", line["id"]}, {"confirmed_quantity", quantity}});
        }
        return Json{{"items", items}, {"warehouse_notes", "  تم التجهيز من الرف A  "}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        m_token = m_service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
    }

    void dashboardHasTheShapeTheHomeTabReads()
    {
        const Json d = get("/warehouse/dashboard");
        QVERIFY(d["warehouse"]["name_ar"].is_string());
        for (const char* key : {"orders_waiting_review", "orders_in_preparation", "orders_ready_for_delivery",
                                "low_stock_items", "available_products", "today_sales_iqd"})
            QVERIFY2(d["metrics"][key].is_number_integer(), key);
        QVERIFY(d["metrics"]["orders_waiting_review"].get<int>() > 0);
        QVERIFY(d["metrics"]["low_stock_items"].get<int>() > 0);
        QVERIFY(d["recent_orders"].is_array() && d["recent_orders"].size() >= 5);
        const Json& o = d["recent_orders"][0];
        QVERIFY(o["id"].is_number_integer());
        QVERIFY(o["order_number"].is_string());
        QVERIFY(o["status"].is_string());
        QVERIFY(o["packing_status"].is_string());
        QVERIFY(o["total_iqd"].is_number_integer());
        QVERIFY(o["pharmacy"]["name_ar"].is_string());
    }

    void listIsOnePageNewestFirst()
    {
        const Json page = get("/warehouse/orders");
        QVERIFY(page["data"].is_array());
        // The first page must be full, its last_page must be the rounded-up total divided by
        // per_page (45 orders at 20 per page give (45 + 19) / 20 = 3), and its rows must run
        // newest first.
        QVERIFY((page["current_page"]) == (Json(1)));
        QVERIFY(page["total"].get<int>() >= 40);
        QCOMPARE(page["data"].size(), page["per_page"].get<std::size_t>());
        QCOMPARE(page["last_page"].get<int>(),
                 (page["total"].get<int>() + page["per_page"].get<int>() - 1) / page["per_page"].get<int>());
        // Timestamps are compared as strings, which follows time order only while every value has
        // the same fixed-width format.
        for (std::size_t i = 1; i < page["data"].size(); ++i)
            QVERIFY(page["data"][i - 1]["created_at"].get<std::string>() >=
                    page["data"][i]["created_at"].get<std::string>());
        const Json second = get("/warehouse/orders?page=2");
        QVERIFY((second["current_page"]) == (Json(2)));
        // Page 2 must begin with a different order than page 1.
        QVERIFY(second["data"][0]["id"] != page["data"][0]["id"]);
    }

    void statusFilter_data()
    {
        QTest::addColumn<QString>("status");
        for (const std::string& s : kStatuses)
            QTest::newRow(s.c_str()) << QString::fromStdString(s);
    }

    void statusFilter()
    {
        QFETCH(QString, status);
        const Json page = get("/warehouse/orders?status=" + status.toStdString());
        QVERIFY2(!page["data"].empty(), "the seed holds orders in every status");
        for (const Json& o : page["data"])
            QCOMPARE(o["status"].get<std::string>(), status.toStdString());
    }

    void unknownStatusFilterIsRefused()
    {
        // A status that is not one of the eight is refused with 422 under status, not treated as
        // an empty filter.
        const HttpReply reply = m_service.api("GET", "/warehouse/orders?status=on_hold", std::nullopt, m_token);
        QCOMPARE(reply.status, 422);
        QVERIFY(reply.json["errors"].contains("status"));
    }

    void orderHasItsLinesWithKeysForScanning()
    {
        // Lines of an order still in submitted have no confirmed quantity yet, and each one
        // carries the row's available quantity for scanning.
        const Json o = get("/warehouse/orders/" + std::to_string(orderWithStatus("submitted")));
        QVERIFY(o["items"].is_array() && o["items"].size() >= 2);
        QVERIFY(o["pharmacy"]["address"].is_string());
        QVERIFY(o["total_iqd"].is_number_integer());
        for (const Json& line : o["items"]) {
            QVERIFY(line["id"].is_number_integer());
            QVERIFY(line["requested_quantity"].is_number_integer());
            QVERIFY(line["confirmed_quantity"].is_null());
            QVERIFY(line["product_name_snapshot"].is_string());
            QVERIFY(line["product"].is_object());
            QVERIFY(line["warehouse_product"]["available_quantity"].is_number_integer());
        }
    }

    // Scans every order on the first two pages, fetching each order's detail. The test expects at
    // least one line whose product has no barcode and whose row has no SKU, so that scanning must
    // fall back to picking by hand.
    void someLinesShareNoBarcodeOrSku()
    {
        bool found = false;
        for (int page = 1; page <= 2 && !found; ++page)
            for (const Json all_summary = get("/warehouse/orders?page=" + std::to_string(page));
                 const Json& summary : all_summary["data"])
                for (const Json all_line = get("/warehouse/orders/" + std::to_string(summary["id"].get<int>()));
                     const Json& line : all_line["items"])
                    found =
                        found || (line["product"]["barcode"].is_null() && line["warehouse_product"]["sku"].is_null());
        QVERIFY(found);
    }

    void otherWarehousesSeeNothing()
    {
        // A second account belonging to another warehouse. Its orders here return 404 rather than
        // 403, and its list is empty.
        const std::string other = m_service.signIn("07901234567", "Dijla@2025");
        QVERIFY(!other.empty());
        const std::int64_t id = orderWithStatus("submitted");
        QCOMPARE(m_service.api("GET", "/warehouse/orders/" + std::to_string(id), std::nullopt, other).status, 404);
        QCOMPARE(m_service
                     .api("POST", "/warehouse/orders/" + std::to_string(id) + "/confirm",
                          Json{{"items", Json::array()}}, other)
                     .status,
                 404);
        QVERIFY((m_service.api("GET", "/warehouse/orders", std::nullopt, other).json["total"]) == (Json(0)));
    }

    // Each variant breaks one part of an otherwise valid confirm body. The field column holds the
    // error key in dotted form, where items.0 means the first line.
    void invalidConfirmationChangesNothing_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("field");
        QTest::newRow("above requested") << "above"
                                         << "items.0.confirmed_quantity";
        QTest::newRow("negative") << "negative"
                                  << "items.0.confirmed_quantity";
        QTest::newRow("fraction") << "fraction"
                                  << "items.0.confirmed_quantity";
        QTest::newRow("line missing") << "missing"
                                      << "items";
        QTest::newRow("unknown line") << "unknown"
                                      << "items.0.id";
        QTest::newRow("items not a list") << "notlist"
                                          << "items";
        QTest::newRow("no items") << "none"
                                  << "items";
    }

    void invalidConfirmationChangesNothing()
    {
        QFETCH(QString, variant);
        QFETCH(QString, field);
        // Records the first line's stock and the ledger balance, so the test can show that the
        // refused call changed neither.
        const std::int64_t id = orderWithStatus("submitted");
        const std::string path = "/warehouse/orders/" + std::to_string(id);
        const Json order = get(path);
        const std::int64_t rowId = order["items"][0]["warehouse_product"]["id"];
        const std::int64_t stockBefore = stockOf(rowId);
        const std::int64_t balanceBefore = balance();

        Json body = confirmBody(order);
        if (variant == "above")
            body["items"][0]["confirmed_quantity"] = order["items"][0]["requested_quantity"].get<int>() + 1;
        else if (variant == "negative")
            body["items"][0]["confirmed_quantity"] = -1;
        else if (variant == "fraction")
            body["items"][0]["confirmed_quantity"] = 2.5;
        else if (variant == "missing")
            body["items"].erase(body["items"].size() - 1);
        else if (variant == "unknown")
            body["items"][0]["id"] = 99999999;
        else if (variant == "notlist")
            body["items"] = "1,2";
        else
            body.erase("items");

        const HttpReply reply = m_service.api("POST", path + "/confirm", body, m_token);
        QCOMPARE(reply.status, 422);
        QVERIFY2(reply.json["errors"].contains(field.toStdString()), reply.body.c_str());
        QVERIFY(!reply.firstError().empty());
        QCOMPARE(get(path)["status"].get<std::string>(), std::string("submitted"));
        QCOMPARE(stockOf(rowId), stockBefore);
        QCOMPARE(balance(), balanceBefore);
    }

    // Confirms the newest submitted order with the first line one unit short, which must end as
    // partially_confirmed.
    void confirmMovesStockAndLedgerExactlyOnce()
    {
        const std::int64_t id = orderWithStatus("submitted");
        const std::string path = "/warehouse/orders/" + std::to_string(id);
        const Json order = get(path);
        // Both maps are keyed by the stock row's id, so they can be compared line by line after
        // the confirm.
        std::map<std::int64_t, std::int64_t> stockBefore;
        std::map<std::int64_t, std::int64_t> movementsBefore;
        for (const Json& line : order["items"]) {
            stockBefore[line["warehouse_product"]["id"]] = stockOf(line["warehouse_product"]["id"]);
            movementsBefore[line["warehouse_product"]["id"]] = movementCount(line["warehouse_product"]["id"]);
        }
        const std::int64_t balanceBefore = balance();
        const std::int64_t entriesBefore = ledgerCount();

        const Json body = confirmBody(order, 1);
        const HttpReply reply = m_service.api("POST", path + "/confirm", body, m_token);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.json["message"].is_string());

        const Json after = get(path);
        QCOMPARE(after["status"].get<std::string>(), std::string("partially_confirmed"));
        QCOMPARE(after["warehouse_notes"].get<std::string>(), std::string("تم التجهيز من الرف A"));
        std::int64_t total = 0;
        // The lines are expected to come back in the order of the body sent. Each confirmed unit
        // leaves stock, a sale movement is written only for lines with a quantity above zero, and
        // the order total is the sum of confirmed × unit price.
        for (std::size_t i = 0; i < after["items"].size(); ++i) {
            const Json& line = after["items"][i];
            const std::int64_t confirmed = body["items"][i]["confirmed_quantity"];
            const std::int64_t rowId = line["warehouse_product"]["id"];
            QCOMPARE(line["confirmed_quantity"].get<std::int64_t>(), confirmed);
            QCOMPARE(stockOf(rowId), stockBefore[rowId] - confirmed);
            QCOMPARE(movementCount(rowId), movementsBefore[rowId] + (confirmed > 0 ? 1 : 0));
            if (confirmed > 0) {
                const Json newest = get("/warehouse/products/" + std::to_string(rowId) + "/movements")["data"][0];
                QCOMPARE(newest["movement_type"].get<std::string>(), std::string("sale"));
                QCOMPARE(newest["quantity_delta"].get<std::int64_t>(), -confirmed);
            }
            total += confirmed * line["unit_price_iqd"].get<std::int64_t>();
        }
        QCOMPARE(after["total_iqd"].get<std::int64_t>(), total);
        // The whole order adds one ledger entry, and the balance rises by the order total.
        QCOMPARE(balance(), balanceBefore + total);
        QCOMPARE(ledgerCount(), entriesBefore + 1);

        // A second confirmation is a wrong-state action and moves nothing.
        const HttpReply again = m_service.api("POST", path + "/confirm", body, m_token);
        QCOMPARE(again.status, 422);
        QVERIFY(!again.firstError().empty());
        QCOMPARE(balance(), balanceBefore + total);
        QCOMPARE(ledgerCount(), entriesBefore + 1);
        // A line confirmed at 0 kept its count, so at most one movement per row may have been
        // added overall.
        for (const auto& [rowId, count] : movementsBefore)
            QVERIFY(movementCount(rowId) <= count + 1);
    }

    // Confirming every line at 0 turns the order into rejected, with a total of 0 and no change to
    // the balance.
    void confirmingNothingRejectsTheOrder()
    {
        const std::int64_t id = orderWithStatus("submitted");
        const std::string path = "/warehouse/orders/" + std::to_string(id);
        Json body = confirmBody(get(path));
        for (Json& item : body["items"])
            item["confirmed_quantity"] = 0;
        const std::int64_t balanceBefore = balance();
        QCOMPARE(m_service.api("POST", path + "/confirm", body, m_token).status, 200);
        const Json after = get(path);
        QCOMPARE(after["status"].get<std::string>(), std::string("rejected"));
        QVERIFY((after["total_iqd"]) == (Json(0)));
        QCOMPARE(balance(), balanceBefore);
    }

    // Each row pairs a status with a step that this status does not allow. The step must be
    // refused with 422.
    void wrongStateSteps_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("step");
        QTest::newRow("prepare submitted") << "submitted"
                                           << "start-preparing";
        QTest::newRow("prepare delivered") << "delivered"
                                           << "start-preparing";
        QTest::newRow("ready submitted") << "submitted"
                                         << "ready-for-delivery";
        QTest::newRow("ready confirmed") << "confirmed"
                                         << "ready-for-delivery";
        QTest::newRow("ready cancelled") << "cancelled"
                                         << "ready-for-delivery";
        QTest::newRow("confirm preparing") << "preparing"
                                           << "confirm";
        QTest::newRow("confirm rejected") << "rejected"
                                          << "confirm";
    }

    void wrongStateSteps()
    {
        QFETCH(QString, status);
        QFETCH(QString, step);
        const std::int64_t id = orderWithStatus(status.toStdString());
        QVERIFY(id > 0);
        const std::string path = "/warehouse/orders/" + std::to_string(id);
        const Json before = get(path);
        // One body that fits any of the steps, so that the refusal can only come from the order's
        // state.
        const HttpReply reply = m_service.api("POST", path + "/" + step.toStdString(),
                                              Json{{"items", Json::array()}, {"warehouse_notes", ""}}, m_token);
        QCOMPARE(reply.status, 422);
        QVERIFY(reply.json["message"].is_string() && !reply.json["message"].get<std::string>().empty());
        const Json after = get(path);
        // Neither the status nor the packing status may change on a refused step.
        QVERIFY((after["status"]) == (before["status"]));
        QVERIFY((after["packing_status"]) == (before["packing_status"]));
    }

    void preparationThenReadyForTheCourier()
    {
        // A confirmed order moves through preparing to ready, while its status stays preparing
        // until the courier takes it.
        const std::int64_t id = orderWithStatus("confirmed");
        const std::string path = "/warehouse/orders/" + std::to_string(id);
        const HttpReply start =
            m_service.api("POST", path + "/start-preparing", Json{{"warehouse_notes", "ملاحظة"}}, m_token);
        QCOMPARE(start.status, 200);
        Json order = get(path);
        QCOMPARE(order["status"].get<std::string>(), std::string("preparing"));
        QCOMPARE(order["packing_status"].get<std::string>(), std::string("preparing"));
        QCOMPARE(order["warehouse_notes"].get<std::string>(), std::string("ملاحظة"));

        QCOMPARE(m_service.api("POST", path + "/ready-for-delivery", Json{{"warehouse_notes", ""}}, m_token).status,
                 200);
        order = get(path);
        QCOMPARE(order["status"].get<std::string>(), std::string("preparing"));
        QCOMPARE(order["packing_status"].get<std::string>(), std::string("ready"));
        // Empty notes clear the stored notes to null rather than keeping an empty string.
        QVERIFY(order["warehouse_notes"].is_null());

        // Marking an order ready a second time is a wrong-state step.
        const HttpReply twice =
            m_service.api("POST", path + "/ready-for-delivery", Json{{"warehouse_notes", ""}}, m_token);
        QCOMPARE(twice.status, 422);
        QVERIFY(!twice.firstError().empty());

        // The courier's steps happen outside the client; the control port stands in for them.
        const std::string control = "/data/orders/" + std::to_string(id);
        // Delivering before dispatch is refused. After dispatch the order is out_for_delivery, and
        // only then can it be delivered.
        QCOMPARE(m_service.control("POST", control + "/deliver").status, 422);
        QCOMPARE(m_service.control("POST", control + "/dispatch").status, 200);
        QCOMPARE(get(path)["status"].get<std::string>(), std::string("out_for_delivery"));
        QCOMPARE(m_service.control("POST", control + "/deliver").status, 200);
        QCOMPARE(get(path)["status"].get<std::string>(), std::string("delivered"));
    }

    void ordersNeedTheManagePermission()
    {
        // A third account that can work orders but is refused the finance statement with 403.
        const std::string accountantLike = m_service.signIn("07702345678", "Zainab@2025");
        QVERIFY(!accountantLike.empty());
        // The pharmacist may work orders but not read the warehouse's finances.
        QCOMPARE(m_service.api("GET", "/warehouse/finance/statement", std::nullopt, accountantLike).status, 403);
        QCOMPARE(m_service.api("GET", "/warehouse/orders", std::nullopt, accountantLike).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestDemoOrders)
#include "tst_DemoOrders.moc"
