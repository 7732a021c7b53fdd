/*
 * Drives a running demo service from the API side while fault rules are set on its loopback
 * control port, and checks what the client then sees: delays before the headers or inside the
 * body, a chosen status and body, a closed connection, a held request, a full stop, and the
 * request log. One DemoService is started once in initTestCase and shared by every test. Rules are
 * added through addRule and counted down per matching request. cleanup sends DELETE /faults and
 * POST /resume after each test so that a rule with turns left, or a stopped API, does not reach
 * the next test, whose counts assume an empty rule list.
 */
#include "DemoService.h"

#include <QTest>

#include <future>

using namespace talvo::demo::test;

// Each fault-injection control of the loopback control port, seen from an API client.
class TestDemoFaults : public QObject
{
    Q_OBJECT

private:
    DemoService m_service;

    // Plain GET of the API root with no body and no token. The request log test shows that api()
    // puts /api/v1 in front of the path, so rules whose path is /api/v1 match this probe. The
    // timeout is the client's own limit in milliseconds.
    HttpReply probe(int timeoutMs = 10000) { return m_service.api("GET", "/", std::nullopt, {}, timeoutMs); }

    // Posts a rule and returns the id from a 201 reply, or 0 for any other status, so
    // QVERIFY(addRule(...)) fails whenever the rule is refused.
    int addRule(const Json& rule)
    {
        const HttpReply reply = m_service.control("POST", "/faults", rule);
        return reply.status == 201 ? reply.json["id"].get<int>() : 0;
    }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void cleanup()
    {
        m_service.control("DELETE", "/faults");
        m_service.control("POST", "/resume");
    }

    void delayBeforeTheHeaders()
    {
        // Two turns: the slow call below uses one, the probe matches no rule, and the last call
        // with a 200 ms limit uses the second. The check allows 50 ms of slack under the 600 ms
        // delay.
        QVERIFY(addRule(Json{{"path", "/api/v1/mobile"}, {"delay_ms", 600}, {"times", 2}}));
        const HttpReply slow = m_service.api("GET", "/mobile/app-version?app_key=warehouse&current_version=2.5.0");
        QCOMPARE(slow.status, 200);
        QVERIFY(slow.elapsedMs >= 550);
        // Only matching paths are slowed: another path takes none of the rule's turns.
        QCOMPARE(probe().status, 200);
        // The rule is still listed, with times down from 2 to 1. This proves the probe on another
        // path did not use up a turn.
        const Json rules = m_service.control("GET", "/state").json["rules"];
        QCOMPARE(rules.size(), std::size_t(1));
        QCOMPARE(rules[0]["times"].get<int>(), 1);
        // A client with a shorter limit gives up before the headers.
        QVERIFY(
            !m_service.api("GET", "/mobile/app-version?app_key=warehouse&current_version=2.5.0", std::nullopt, {}, 200)
                 .answered());
    }

    void delayInsideTheBody()
    {
        // body_delay_ms sends the headers and holds the body, so the elapsed time still counts the
        // full 600 ms.
        QVERIFY(addRule(Json{{"path", "/api/v1/auth/login"}, {"body_delay_ms", 600}}));
        const HttpReply reply =
            m_service.api("POST", "/auth/login",
                          Json{{"phone", DemoService::kManagerPhone}, {"password", DemoService::kManagerPassword}});
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.elapsedMs >= 550);
        QVERIFY(reply.json["token"].is_string()); // the whole body still arrives
    }

    // The html action answers with text/html and a body that is not JSON, while status answers
    // with application/json.
    void nextRequestsAnswerWithAStatus_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("json 503") << "status" << 503 << "application/json";
        QTest::newRow("html 502") << "html" << 502 << "text/html";
        QTest::newRow("json 401") << "status" << 401 << "application/json";
    }

    void nextRequestsAnswerWithAStatus()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QVERIFY(addRule(Json{{"path", "/api/v1"},
                             {"method", "GET"},
                             {"action", action.toStdString()},
                             {"status", status},
                             {"times", 2}}));
        for (int i = 0; i < 2; ++i) {
            const HttpReply reply = probe();
            QCOMPARE(reply.status, status);
            // rfind at position 0 is a starts-with test, so a media type followed by parameters
            // such as a charset still matches.
            QVERIFY(reply.contentType.rfind(contentType.toStdString(), 0) == 0);
            // An HTML body fails JSON parsing, which leaves the reply's json in the discarded
            // state.
            QCOMPARE(reply.json.is_discarded(), action == "html");
        }
        // Both turns are used up, so the third request reaches the normal handler.
        QCOMPARE(probe().status, 200);
    }

    void customJsonBody()
    {
        // The rule's body replaces the default error body. The test expects firstError to return
        // the single message listed under phone.
        QVERIFY(addRule(Json{{"path", "/api/v1/auth/login"},
                             {"action", "status"},
                             {"status", 422},
                             {"times", 1},
                             {"body", R"({"message":"m","errors":{"phone":["أولاً"]}})"}}));
        const HttpReply reply = m_service.api("POST", "/auth/login", Json{{"phone", "1"}, {"password", "2"}});
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.firstError(), std::string("أولاً"));
    }

    void closeWithoutAnswer()
    {
        // close drops the connection without any reply, so the client records status 0 and
        // answered() is false.
        QVERIFY(addRule(Json{{"path", "/api/v1"}, {"action", "close"}, {"times", 1}}));
        const HttpReply reply = probe();
        QVERIFY(!reply.answered());
        QCOMPARE(reply.status, 0);
        QCOMPARE(probe().status, 200);
    }

    void acceptAndNeverAnswer()
    {
        // hang accepts the request and sends nothing back. The client gives up after its 800 ms
        // limit, while the service keeps counting the request as held until POST /release.
        QVERIFY(addRule(Json{{"path", "/api/v1"}, {"action", "hang"}, {"times", 1}}));
        const HttpReply reply = probe(800);
        QVERIFY(!reply.answered());
        QVERIFY(reply.elapsedMs >= 700);
        QVERIFY((m_service.control("GET", "/state").json["held_requests"]) == (Json(1)));
        QCOMPARE(m_service.control("POST", "/release").status, 200);
        QCOMPARE(probe().status, 200);
    }

    void stopAndResumeAnswering_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("hang") << "hang";
        QTest::newRow("close") << "close";
    }

    // Each row stops the whole API, either by holding requests or by closing them. Both a GET and
    // a POST then go unanswered within 500 ms.
    void stopAndResumeAnswering()
    {
        QFETCH(QString, how);
        QCOMPARE(m_service.control("POST", "/stop", Json{{"how", how.toStdString()}}).status, 200);
        QVERIFY(!probe(500).answered());
        QVERIFY(!m_service.api("POST", "/auth/login", Json{{"phone", "1"}, {"password", "2"}}, {}, 500).answered());
        // The control port keeps answering while the API is stopped.
        QCOMPARE(m_service.control("GET", "/state").json["stopped"].get<std::string>(), how.toStdString());
        QCOMPARE(m_service.control("POST", "/resume").status, 200);
        QCOMPARE(probe().status, 200);
    }

    void heldRequestIsReleasedWhenAnsweringResumes()
    {
        // Stops the API by holding requests, then moves the request to another thread so the main
        // thread stays free to poll and resume.
        QCOMPARE(m_service.control("POST", "/stop", Json{{"how", "hang"}}).status, 200);
        // The client would wait far longer than the check below: an end within it is the release.
        auto pending = std::async(std::launch::async, [this] { return probe(60000); });
        QTRY_COMPARE(m_service.control("GET", "/state").json["held_requests"].get<int>(), 1);
        QCOMPARE(m_service.control("POST", "/resume").status, 200);
        QTRY_VERIFY(pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        const HttpReply reply = pending.get();
        QVERIFY(!reply.answered()); // a held request is never answered, only let go
    }

    void rulesAreListedAndRemovable()
    {
        // A rule without times is kept until it is deleted. Deleting the same id a second time
        // gives 404.
        const int id = addRule(Json{{"path", "/api/v1/warehouse"}, {"action", "status"}, {"status", 500}});
        QVERIFY(id > 0);
        const Json rules = m_service.control("GET", "/state").json["rules"];
        QCOMPARE(rules.size(), std::size_t(1));
        QCOMPARE(rules[0]["path"].get<std::string>(), std::string("/api/v1/warehouse"));
        QCOMPARE(m_service.control("DELETE", "/faults/" + std::to_string(id)).status, 200);
        QCOMPARE(m_service.control("DELETE", "/faults/" + std::to_string(id)).status, 404);
    }

    // Each row is a rule the control port must answer with 422: an unknown action, a status
    // outside the HTTP range, a negative delay, and a path without a leading slash.
    void badRulesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::newRow("unknown action") << QByteArray(R"({"action":"explode"})");
        QTest::newRow("status out of range") << QByteArray(R"({"action":"status","status":999})");
        QTest::newRow("negative delay") << QByteArray(R"({"delay_ms":-1})");
        QTest::newRow("relative path") << QByteArray(R"({"path":"api"})");
    }

    void badRulesAreRefused()
    {
        QFETCH(QByteArray, rule);
        QCOMPARE(m_service.control("POST", "/faults", Json::parse(rule.toStdString())).status, 422);
    }

    void requestLogRecordsWhatClientsSentWithoutSecrets()
    {
        // Empties the log first so that exactly the two requests below are recorded.
        QCOMPARE(m_service.control("DELETE", "/requests").status, 200);
        // A path made only of a query string is logged with the /api/v1 prefix, as the target
        // check below shows.
        m_service.api("HEAD", "?_talvo_mobile_reachability=123");
        // Invalid credentials produce a 422, and the log keeps that status. The password must not
        // appear anywhere in the log's raw body.
        m_service.api("POST", "/auth/login", Json{{"phone", "07701234567"}, {"password", "secret-value"}});
        const HttpReply log = m_service.control("GET", "/requests");
        const Json& requests = log.json["requests"];
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests[0]["method"].get<std::string>(), std::string("HEAD"));
        QCOMPARE(requests[0]["target"].get<std::string>(), std::string("/api/v1?_talvo_mobile_reachability=123"));
        QVERIFY((requests[1]["status"]) == (Json(422)));
        QVERIFY(log.body.find("secret-value") == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestDemoFaults)
#include "tst_DemoFaults.moc"
