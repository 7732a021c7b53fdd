/*
 * Runs one demo service for the whole class and signs in as the warehouse manager once, then each
 * slot drives that service's HTTP API and checks status codes, JSON shapes and the side effects of
 * writes on returns, offers, finance, team, notifications, push devices, location and app version.
 * QtTest runs the slots in declaration order against the same seeded database, so a change made by
 * one slot, such as a flipped offer, an added member or read notifications, is still there for the
 * slots after it. Steps that happen outside the client go through the service's control port
 * instead of the API.
 */
#include "DemoService.h"

#include <QTest>

#include <map>
#include <set>

using namespace talvo::demo::test;

// Returns, offers, finance, team, notifications, push devices, location, app version and the reachability root.
class TestDemoPlatform : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase with a fixed version policy; every slot except
    // forcedUpdatePolicy talks to this instance.
    DemoService m_service;
    // Manager session token; get and post send it whenever the caller passes no token of their
    // own.
    std::string m_token;

    // An empty token means "use the manager's", so these helpers cannot send an unauthenticated
    // request; slots that need one call m_service.api directly.
    HttpReply get(const std::string& path, const std::string& token = {})
    {
        return m_service.api("GET", path, std::nullopt, token.empty() ? m_token : token);
    }
    HttpReply post(const std::string& path, const Json& body, const std::string& token = {})
    {
        return m_service.api("POST", path, body, token.empty() ? m_token : token);
    }

    // Returns the first return with the given status on the unpaged list, or a null Json when none
    // matches, which callers either check or index into.
    Json returnWithStatus(const std::string& status)
    {
        // The list is bound in the init-statement because looping over a member of a temporary
        // reply would leave the loop reading destroyed data.
        for (const Json all_r = get("/warehouse/returns").json; const Json& r : all_r["data"])
            if (r["status"] == status)
                return r;
        return Json();
    }

    // Reads stock_after from element 0 of the movements list, which these tests treat as the
    // newest movement; a row with no movements is not handled.
    std::int64_t stockOf(std::int64_t rowId)
    {
        return get("/warehouse/products/" + std::to_string(rowId) + "/movements").json["data"][0]["stock_after"];
    }

    std::int64_t balance() { return get("/warehouse/finance/statement").json["summary"]["balance"]; }

    // Builds a review or receive body by copying one quantity field of each line under a new key,
    // so the body matches the return's lines exactly. For example, a line {id 7,
    // requested_quantity 3} with key approved_quantity from requested_quantity becomes {id 7,
    // approved_quantity 3}; a null source becomes 0.
    static Json itemsOf(const Json& ret, const char* key, const char* from)
    {
        Json items = Json::array();
        for (const Json& item : ret["items"])
            items.push_back(Json{{"id", item["id"]}, {key, item[from].is_null() ? Json(0) : item[from]}});
        return items;
    }

private slots:
    void initTestCase()
    {
        // The 2.6.0 latest and 2.5.0 minimum set here are what the app-version rows below are
        // measured against.
        QVERIFY(m_service.start({"--latest-version", "2.6.0", "--min-version", "2.5.0"}));
        m_token = m_service.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
    }

    void reachabilityRootAnswersHeadWithAnyQuery()
    {
        // The root must answer HEAD with any query value, so the mobile reachability probe works
        // whatever it appends.
        const HttpReply head = m_service.api("HEAD", "?_talvo_mobile_reachability=1734000000000");
        QCOMPARE(head.status, 200);
        QCOMPARE(m_service.api("GET", "").status, 200);
    }

    // Later slots pick a return by status, so every status they act on must be present in the
    // seed.
    void returnsListInTheStatesTheScreenActsOn()
    {
        const Json page = get("/warehouse/returns").json;
        QVERIFY(page["data"].is_array());
        std::set<std::string> statuses;
        for (const Json& r : page["data"]) {
            QVERIFY(r["id"].is_number_integer());
            QVERIFY(r["return_number"].is_string());
            QVERIFY(r["reason"].is_string());
            QVERIFY(r["items"].is_array() && !r["items"].empty());
            QVERIFY(r["items"][0]["requested_quantity"].is_number_integer());
            statuses.insert(r["status"]);
        }
        for (const char* s : {"requested", "collected", "received", "approved"})
            QVERIFY2(statuses.count(s), s);
    }

    // Covers the order a return goes through: review, then collection, then receipt.
    void reviewApprovesOnceAndMovesNoStock()
    {
        const Json ret = returnWithStatus("requested");
        const std::string path = "/warehouse/returns/" + std::to_string(ret["id"].get<int>());
        const std::int64_t rowId = ret["items"][0]["warehouse_product_id"];
        const std::int64_t stock = stockOf(rowId);
        // One unit more than was requested; for example, 4 approved against 3 requested must be
        // refused.
        const Json over =
            Json{{"items",
                  Json::array({Json{{"id", ret["items"][0]["id"]},
                                    {"approved_quantity", ret["items"][0]["requested_quantity"].get<int>() + 1}}})}};
        QCOMPARE(post(path + "/review", over).status, 422);
        QCOMPARE(
            post(path + "/review", Json{{"items", itemsOf(ret, "approved_quantity", "requested_quantity")}}).status,
            200);
        // After approval this return is no longer the first requested one; a null result, meaning
        // none are left, also passes.
        QVERIFY((returnWithStatus("requested")["id"] == ret["id"]) == (false));
        // Approval alone changes no stock; stock moves only on receipt.
        QCOMPARE(stockOf(rowId), stock);
        // A second review of an already approved return is refused and comes with an error
        // message.
        const HttpReply again =
            post(path + "/review", Json{{"items", itemsOf(ret, "approved_quantity", "requested_quantity")}});
        QCOMPARE(again.status, 422);
        QVERIFY(!again.firstError().empty());
        // Receiving before the courier collected it is refused.
        QCOMPARE(
            post(path + "/receive", Json{{"items", itemsOf(ret, "received_quantity", "requested_quantity")}}).status,
            422);
        // The courier's collection happens outside the client; the control port stands in for it.
        QCOMPARE(m_service.control("POST", "/data/returns/" + std::to_string(ret["id"].get<int>()) + "/collect").status,
                 200);
    }

    // Relies on a seeded return that is already collected and has approved quantities.
    void receivePutsStockBackAndCreditsOnce()
    {
        const Json ret = returnWithStatus("collected");
        QVERIFY(ret.is_object());
        const std::string path = "/warehouse/returns/" + std::to_string(ret["id"].get<int>());
        std::map<std::int64_t, std::int64_t> stock;
        std::int64_t refund = 0;
        for (const Json& item : ret["items"]) {
            stock[item["warehouse_product_id"]] = stockOf(item["warehouse_product_id"]);
            // The expected refund is the sum of approved quantity times unit price; for example, 2
            // units at 1500 plus 1 at 4000 gives 7000.
            refund += item["approved_quantity"].get<std::int64_t>() * item["unit_price_iqd"].get<std::int64_t>();
        }
        const std::int64_t balanceBefore = balance();
        // Receives exactly what was approved, so each stock row should rise by the approved
        // quantity.
        const Json body{{"items", itemsOf(ret, "received_quantity", "approved_quantity")}};
        QCOMPARE(post(path + "/receive", body).status, 200);
        for (const Json& item : ret["items"]) {
            const std::int64_t rowId = item["warehouse_product_id"];
            QCOMPARE(stockOf(rowId), stock[rowId] + item["approved_quantity"].get<std::int64_t>());
            const Json newest = get("/warehouse/products/" + std::to_string(rowId) + "/movements").json["data"][0];
            QCOMPARE(newest["movement_type"].get<std::string>(), std::string("return_in"));
        }
        // The refund lowers the warehouse balance by the full amount.
        QCOMPARE(balance(), balanceBefore - refund);
        // A second receipt is refused and leaves the balance unchanged, so the credit is made only
        // once.
        QCOMPARE(post(path + "/receive", body).status, 422);
        QCOMPARE(balance(), balanceBefore - refund);
    }

    void offersToggle()
    {
        const Json offers = get("/warehouse/offers").json;
        QVERIFY(offers["data"].size() >= 6);
        const Json& offer = offers["data"][0];
        QVERIFY(offer["title_ar"].is_string() && offer["offer_type"].is_string());
        QVERIFY(offer["min_quantity"].is_number_integer() && offer["is_active"].is_boolean());
        int withDates = 0;
        int withoutEnd = 0;
        for (const Json& each : offers["data"]) {
            QVERIFY(each["starts_at"].is_string() || each["starts_at"].is_null());
            QVERIFY(each["ends_at"].is_string() || each["ends_at"].is_null());
            withDates += each["ends_at"].is_string() ? 1 : 0;
            withoutEnd += each["ends_at"].is_null() ? 1 : 0;
        }
        // The seed must contain both dated offers and offers with no end, so the screen can be
        // tested on both.
        QVERIFY(withDates > 0 && withoutEnd > 0);
        const bool wanted = !offer["is_active"].get<bool>();
        const std::string path = "/warehouse/offers/" + std::to_string(offer["id"].get<int>()) + "/toggle";
        QCOMPARE(post(path, Json{{"is_active", wanted}}).status, 200);
        // Reading element 0 again assumes the list order does not change when an offer is toggled.
        QVERIFY((get("/warehouse/offers").json["data"][0]["is_active"]) == (Json(wanted)));
        // The flag must be a JSON boolean; a string and a missing field are both refused.
        QCOMPARE(post(path, Json{{"is_active", "yes"}}).status, 422);
        QCOMPARE(post(path, Json::object()).status, 422);
        QCOMPARE(post("/warehouse/offers/99999/toggle", Json{{"is_active", true}}).status, 404);
    }

    void financeStatementShape()
    {
        const Json s = get("/warehouse/finance/statement").json;
        QVERIFY(s["summary"]["balance"].is_number_integer());
        const Json& entries = s["entries"]["data"];
        // The total counts all ledger entries across pages, while the loop below checks only the
        // entries on this first page.
        QVERIFY(s["entries"]["total"].get<int>() >= 25);
        std::int64_t previous = entries[0]["balance_after_iqd"];
        // The newest entry's running balance must equal the summary balance.
        QCOMPARE(previous, s["summary"]["balance"].get<std::int64_t>());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QVERIFY(entries[i]["description_ar"].is_string());
            QVERIFY(entries[i]["document_number"].is_string());
            QVERIFY(entries[i]["balance_after_iqd"].is_number_integer());
            // Example: an older balance of 10000 and a newer amount of -2500 must give a newer
            // balance of 7500.
            if (i > 0) // newest first: each balance is the next older one plus this entry's amount
                QCOMPARE(entries[i - 1]["balance_after_iqd"].get<std::int64_t>(),
                         entries[i]["balance_after_iqd"].get<std::int64_t>() +
                             entries[i - 1]["amount_iqd"].get<std::int64_t>());
        }
    }

    void teamListAndActions()
    {
        const std::string query = "/team?organization_type=warehouse&organization_id=1";
        const Json members = get(query).json["members"];
        // Four seeded members; the member created below makes it five for the slots after this
        // one.
        QCOMPARE(members.size(), std::size_t(4));
        for (const Json& m : members) {
            QVERIFY(m["membership_id"].is_number_integer());
            QVERIFY(m["name"].is_string() && m["phone"].is_string() && m["status"].is_string());
            QVERIFY(m["must_change_password"].is_boolean());
        }
        // This manager gets 403 for a warehouse other than their own.
        QCOMPARE(get("/team?organization_type=warehouse&organization_id=3").status, 403);

        // The padded name and phone check that the service trims input; sign-in below uses the
        // unpadded phone.
        const Json create{{"organization_type", "warehouse"},
                          {"organization_id", 1},
                          {"name", " ليث فاضل "},
                          {"phone", " 07705550001 "},
                          {"email", nullptr},
                          {"job_title", nullptr},
                          {"password", "Temp@1234"},
                          {"password_confirmation", "Temp@1234"}};
        QCOMPARE(post("/team", create).status, 201);
        const HttpReply duplicate = post("/team", create);
        QCOMPARE(duplicate.status, 422);
        // The duplicate is refused on the phone field, because the phone is already taken.
        QVERIFY(duplicate.json["errors"].contains("phone"));
        Json mismatch = create;
        // A fresh phone, so the password confirmation is the only reason left for the refusal.
        mismatch["phone"] = "07705550002";
        mismatch["password_confirmation"] = "Temp@12345";
        QCOMPARE(post("/team", mismatch).status, 422);

        // The new member is expected to be last in the list.
        const Json added = get(query).json["members"].back();
        QCOMPARE(added["name"].get<std::string>(), std::string("ليث فاضل"));
        QVERIFY((added["must_change_password"]) == (Json(true)));
        const std::string memberPath = "/team/warehouse/" + std::to_string(added["membership_id"].get<int>());

        const std::string staffToken = m_service.signIn("07705550001", "Temp@1234");
        QVERIFY(!staffToken.empty());
        QCOMPARE(post(memberPath + "/reset-password",
                      Json{{"password", "Other@9876"}, {"password_confirmation", "Other@9876"}})
                     .status,
                 200);
        QCOMPARE(get("/auth/me", staffToken).status, 401); // a temporary password ends the old sessions
        const std::string again = m_service.signIn("07705550001", "Other@9876");
        QVERIFY(!again.empty());
        // A temporary password set by the manager must be changed before work.
        QVERIFY((get("/auth/me", again).json["user"]["must_change_password"]) == (Json(true)));
        QCOMPARE(get("/warehouse/orders", again).status, 403);

        // Suspension ends the live session and blocks sign-in; on_leave is not an accepted status;
        // reactivation allows sign-in again.
        QCOMPARE(m_service.api("PATCH", memberPath + "/status", Json{{"status", "suspended"}}, m_token).status, 200);
        QCOMPARE(get("/auth/me", again).status, 401);
        QVERIFY(m_service.signIn("07705550001", "Other@9876").empty());
        QCOMPARE(m_service.api("PATCH", memberPath + "/status", Json{{"status", "on_leave"}}, m_token).status, 422);
        QCOMPARE(m_service.api("PATCH", memberPath + "/status", Json{{"status", "active"}}, m_token).status, 200);
        QVERIFY(!m_service.signIn("07705550001", "Other@9876").empty());

        // Another warehouse's manager cannot touch this member.
        const std::string other = m_service.signIn("07901234567", "Dijla@2025");
        // 404 rather than 403: another warehouse's member is treated as not found.
        QCOMPARE(m_service.api("PATCH", memberPath + "/status", Json{{"status", "suspended"}}, other).status, 404);
        // Staff without the team permission are refused.
        const std::string pharmacist = m_service.signIn("07702345678", "Zainab@2025");
        QCOMPARE(get(query, pharmacist).status, 403);
    }

    void notificationsReadOneAndAll()
    {
        const Json first = get("/notifications").json;
        const std::int64_t unread = first["unread_count"];
        QVERIFY(unread > 0);
        const Json& data = first["notifications"]["data"];
        QVERIFY(data[0]["title"].is_string() && data[0]["body"].is_string() && data[0]["created_at"].is_string());
        Json target;
        // Takes the first unread notification on the first page; the slot assumes there is one.
        for (const Json& n : data)
            if (n["read_at"].is_null()) {
                target = n;
                break;
            }
        const std::string path = "/notifications/" + std::to_string(target["id"].get<int>()) + "/read";
        QCOMPARE(post(path, Json::object()).status, 200);
        QCOMPARE(get("/notifications").json["unread_count"].get<std::int64_t>(), unread - 1);
        // Marking the same notification read again still answers 200 but does not lower the count
        // a second time.
        QCOMPARE(post(path, Json::object()).status, 200);
        QCOMPARE(get("/notifications").json["unread_count"].get<std::int64_t>(), unread - 1);
        const std::string pharmacist = m_service.signIn("07702345678", "Zainab@2025");
        QCOMPARE(post(path, Json::object(), pharmacist).status, 404); // someone else's notification
        QCOMPARE(post("/notifications/read-all", Json::object()).status, 200);
        // read-all clears only the caller's notifications, as the pharmacist's count shows next.
        QVERIFY((get("/notifications").json["unread_count"]) == (Json(0)));
        QVERIFY(get("/notifications", pharmacist).json["unread_count"].get<int>() > 0);
    }

    void pushDeviceRegistration_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("status");
        // 30 characters is accepted and 29 is refused, so the token length limit lies between
        // them; an unknown platform is refused even with a valid-length token.
        QTest::newRow("thirty characters") << QString(30, 'a') << "android" << 200;
        QTest::newRow("twenty-nine characters") << QString(29, 'a') << "android" << 422;
        QTest::newRow("unknown platform") << QString(40, 'b') << "symbian" << 422;
    }

    void pushDeviceRegistration()
    {
        QFETCH(QString, token);
        QFETCH(QString, platform);
        QFETCH(int, status);
        const HttpReply reply =
            post("/notifications/devices",
                 Json{{"token", token.toStdString()}, {"platform", platform.toStdString()}, {"app_key", "warehouse"}});
        QCOMPARE(reply.status, status);
    }

    void locationStatusAndSubmission()
    {
        const Json verified = get("/organization/location?organization_type=warehouse").json;
        QVERIFY((verified["organization"]["location_verified"]) == (Json(true)));
        QCOMPARE(verified["organization"]["type"].get<std::string>(), std::string("warehouse"));
        QVERIFY(verified["organization"]["id"].is_number_integer());
        QVERIFY(verified["organization"]["name_ar"].is_string());

        const std::string other = m_service.signIn("07901234567", "Dijla@2025");
        QVERIFY((get("/organization/location?organization_type=warehouse", other)
                     .json["organization"]["location_verified"]) == (Json(false)));
        Json reading{{"organization_type", "warehouse"},
                     {"latitude", 36.35},
                     {"longitude", 43.15},
                     {"accuracy_meters", 100.4},
                     {"location_accuracy_status", "precise"},
                     {"source", "gps"},
                     {"captured_at", "2025-03-01T09:15:00.000Z"},
                     {"is_mocked", false}};
        // 100.4 m is refused and 100.0 m is accepted below, so the accuracy limit lies between
        // those two values.
        const HttpReply tooCoarse = post("/organization/location", reading, other);
        QCOMPARE(tooCoarse.status, 422);
        QVERIFY(tooCoarse.json["errors"].contains("accuracy_meters"));
        reading["accuracy_meters"] = 100.0;
        // A reading reported as mocked is refused even when its accuracy is acceptable.
        reading["is_mocked"] = true;
        QCOMPARE(post("/organization/location", reading, other).status, 422);
        reading["is_mocked"] = false;
        const HttpReply saved = post("/organization/location", reading, other);
        QCOMPARE(saved.status, 200);
        QVERIFY((saved.json["organization"]["location_verified"]) == (Json(true)));
        QVERIFY(saved.json["organization"]["location_verified_at"].is_string());

        // The control withdraws the verification; the next status answer says so.
        const std::int64_t id = saved.json["organization"]["id"].get<std::int64_t>();
        QCOMPARE(m_service.control("POST", "/data/organizations/" + std::to_string(id) + "/unverify-location")
                     .status,
                 200);
        const Json withdrawn = get("/organization/location?organization_type=warehouse", other).json;
        QVERIFY((withdrawn["organization"]["location_verified"]) == (Json(false)));
        QVERIFY(withdrawn["organization"]["location_verified_at"].is_null());
        // An unknown organization id on the control port answers 404.
        QCOMPARE(m_service.control("POST", "/data/organizations/999999/unverify-location").status, 404);
    }

    void appVersionPolicyFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("minimumOk");
        // With latest 2.6.0 and minimum 2.5.0: version 2.5.0 meets the minimum but is behind;
        // 2.4.9 is below the minimum; 2.6.0 needs no update; an app key with no policy reports
        // itself unconfigured.
        QTest::newRow("older, still allowed")
            << "app_key=warehouse&platform=android&current_version=2.5.0&current_build=30" << true << true << true;
        QTest::newRow("below the minimum")
            << "app_key=warehouse&platform=android&current_version=2.4.9&current_build=1" << true << true << false;
        QTest::newRow("up to date") << "app_key=warehouse&platform=android&current_version=2.6.0&current_build=99"
                                    << true << false << true;
        QTest::newRow("unknown app") << "app_key=pharmacy&platform=android&current_version=1.0.0&current_build=1"
                                     << false << false << true;
    }

    void appVersionPolicyFromTheCommandLine()
    {
        QFETCH(QString, query);
        QFETCH(bool, configured);
        QFETCH(bool, available);
        QFETCH(bool, minimumOk);
        // Called without passing a token.
        const HttpReply reply = m_service.api("GET", "/mobile/app-version?" + query.toStdString());
        QCOMPARE(reply.status, 200);
        QVERIFY((reply.json["configured"]) == (Json(configured)));
        QVERIFY((reply.json["update_available"]) == (Json(available)));
        QVERIFY((reply.json["minimum_version_ok"]) == (Json(minimumOk)));
        // Without --force-update the flag stays false, even for a version below the minimum.
        QVERIFY((reply.json["force_update"]) == (Json(false)));
        // These fields are strings for every row, including the unconfigured app.
        for (const char* key : {"update_url", "release_notes", "latest_version"})
            QVERIFY2(reply.json[key].is_string(), key);
    }

    void forcedUpdatePolicy()
    {
        // A separate instance with its own command line, so the shared service's policy is left as
        // it was.
        DemoService forced;
        QVERIFY(forced.start({"--latest-version", "3.0.0", "--force-update", "--release-notes", "إصلاحات مهمة"}));
        const HttpReply reply = forced.api(
            "GET", "/mobile/app-version?app_key=warehouse&platform=android&current_version=2.5.0&current_build=30");
        QVERIFY((reply.json["force_update"]) == (Json(true)));
        QCOMPARE(reply.json["latest_version"].get<std::string>(), std::string("3.0.0"));
        // The release notes given on the command line come back unchanged.
        QCOMPARE(reply.json["release_notes"].get<std::string>(), std::string("إصلاحات مهمة"));
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDemoPlatform)
#include "tst_DemoPlatform.moc"
