/*
 * Tests ApiClient directly, with a NetworkHttpClient transport against loopback servers. It covers
 * header order and bodies, query encoding, token reading, lenient versus strict judgement of
 * answers, transport failures, timeouts, redirects and the lifetime of a pending request. The
 * fixture's token source reads m_token through a coroutine and counts each read, and init resets
 * both before every test, so a test can swap the token between requests. client() builds a fresh
 * ApiClient on the shared m_http transport, with the fixture's fallback text, lenient decoding and
 * a 5 s limit unless told otherwise. Each test creates its own LoopbackHttpServer, so request
 * counts start at zero.
 */
#include "core/NetworkHttpClient.h"
#include "core/TransportErrors.h"
#include "service/AccountService.h"
#include "service/ApiClient.h"
#include "service/ApiException.h"
#include "service/LocationService.h"
#include "service/LocationServiceError.h"
#include "service/PlatformService.h"
#include "service/TeamService.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QCoroTimer>
#include <QTest>

#include <memory>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

namespace {

// Passed as the client's fallback. In lenient mode it surfaces when a failed answer carries no
// usable message, e.g. a 500 with "{}" or a 422 with an empty errors list and no message.
const QString fallback = QStringLiteral("تعذر إتمام العملية.");

// Lower-cases the header names but keeps their recorded order, so positions can be compared with
// indexOf regardless of case.
QList<QByteArray> headerNames(const RecordedRequest& request)
{
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        names.append(name.toLower());
    }
    return names;
}

// The secure store answers over D-Bus: the token read suspends.
QCoro::Task<std::optional<QString>> slowToken()
{
    // The 30 ms pause makes the token read genuinely suspend, leaving requestOutlivesItsClient
    // time to drop the client before anything is sent.
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    co_return std::optional<QString>(QStringLiteral("tok"));
}

} // namespace

class TestApiClient : public QObject
{
    Q_OBJECT

private:
    QCoro::Task<std::optional<QString>> readToken()
    {
        // The counter lets tokenIsReadAnewForEveryRequest prove that no token is cached between
        // requests.
        ++m_tokenReads;
        // A copy: QCoro 0.8's return_value moves from any non-const lvalue, members included.
        std::optional<QString> token = m_token;
        co_return token;
    }
    TokenSource tokenSource()
    {
        // Captures this, which is sound only because every client built in a test is gone before
        // the fixture is.
        return [this] { return readToken(); };
    }
    std::unique_ptr<ApiClient> client(LoopbackHttpServer& server,
                                      ApiClient::Decoding decoding = ApiClient::Decoding::lenient,
                                      std::optional<std::chrono::milliseconds> timeout = 5s)
    {
        // Every client shares the fixture's one transport. timeout is the client-wide limit that a
        // per-request limit can replace.
        return std::make_unique<ApiClient>(server.url("/api/v1").toString(), m_http, tokenSource(), fallback, timeout,
                                           decoding);
    }

    std::shared_ptr<NetworkHttpClient> m_http = NetworkHttpClient::createShared();
    std::optional<QString> m_token;
    int m_tokenReads = 0;

private slots:
    void init()
    {
        m_token = QStringLiteral("tok-123");
        m_tokenReads = 0;
    }

    void headersAndBodyOfEachKindOfRequest_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PUT") << QByteArray("PUT");
        QTest::newRow("PATCH") << QByteArray("PATCH");
    }
    void headersAndBodyOfEachKindOfRequest()
    {
        QFETCH(QByteArray, method);
        LoopbackHttpServer server;
        server.route(method, "/api/v1/warehouse/orders/7/confirm", ScriptedAnswer::json(200, R"({"ok":true})"));
        auto api = client(server);
        // Members in the operation's order, not sorted; Arabic text sent as UTF-8, absent value as null.
        ordered_json body;
        body["quantities"] = ordered_json::array({3, 0});
        body["warehouse_notes"] = "ملاحظة";
        body["batch"] = nullptr;
        const QString path = ApiClient::idPath("/warehouse/orders/", 7, "/confirm");
        // GET takes no body, so the prepared body is used only by the three write methods.
        QCoro::Task<ordered_json> task = method == "GET"    ? api->get(path)
                                         : method == "POST" ? api->post(path, body)
                                         : method == "PUT"  ? api->put(path, body)
                                                            : api->patch(path, body);
        const auto outcome = runTask(std::move(task));
        QVERIFY(outcome.ok());
        // The success value is the answer's JSON, re-serialized byte for byte.
        QCOMPARE(QByteArray::fromStdString(outcome.value->dump()), QByteArray(R"({"ok":true})"));

        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest& seen = server.requests().first();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.target, QByteArray("/api/v1/warehouse/orders/7/confirm"));
        QCOMPARE(seen.header("accept"), QByteArray("application/json"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer tok-123"));
        const QList<QByteArray> names = headerNames(seen);
        // The accept header comes before authorization. For writes, content-type comes after both.
        QVERIFY(names.indexOf("accept") < names.indexOf("authorization"));
        if (method == "GET") {
            // A GET carries neither a body nor a content-type header.
            QVERIFY(!hasHeader(seen.headers, "content-type"));
            QVERIFY(seen.body.isEmpty());
        } else {
            QCOMPARE(seen.header("content-type"), QByteArray("application/json; charset=utf-8"));
            QVERIFY(names.indexOf("authorization") < names.indexOf("content-type"));
            QCOMPARE(seen.body,
                     QStringLiteral(R"({"quantities":[3,0],"warehouse_notes":"ملاحظة","batch":null})").toUtf8());
        }
    }

    void writeWithoutBodySendsEmptyObject()
    {
        LoopbackHttpServer server;
        server.route("POST", "*", ScriptedAnswer::json(200, "{}"));
        auto api = client(server);
        // A write called without a body still sends an empty JSON object.
        QVERIFY(runTask(api->post("/warehouse/offers/3/toggle")).ok());
        QCOMPARE(server.requests().first().body, QByteArray("{}"));
    }

    void queryEncoding_data()
    {
        QTest::addColumn<QueryItems>("query");
        QTest::addColumn<QByteArray>("target");
        // Items keep their given order. Arabic letters are percent-encoded as UTF-8, and the space
        // becomes '+'.
        QTest::newRow("arabic and a space, in the given order")
            << QueryItems{{"status", "pending"}, {"q", QStringLiteral("باراسيتامول 500")}, {"page", "2"}}
            << QByteArray("/api/v1/warehouse/products?status=pending&q=%D8%A8%D8%A7%D8%B1%D8%A7%D8%B3%D9%8A%D8%AA%D8%A7"
                          "%D9%85%D9%88%D9%84+500&page=2");
        // Every reserved character is percent-encoded, including '+', so a literal plus cannot be
        // read as a space.
        QTest::newRow("reserved characters")
            << QueryItems{{"q", "a+b&c=d/e?f#g%h"}}
            << QByteArray("/api/v1/warehouse/products?q=a%2Bb%26c%3Dd%2Fe%3Ff%23g%25h");
        // Letters, digits, '-', '_', '.', '*' and '~' pass through unencoded.
        QTest::newRow("unreserved characters kept")
            << QueryItems{{"q", "A-z_0.9*~"}} << QByteArray("/api/v1/warehouse/products?q=A-z_0.9*~");
        // An empty value still yields "q=". With no items at all, the target has no '?'.
        QTest::newRow("empty value") << QueryItems{{"q", ""}, {"page", "1"}}
                                     << QByteArray("/api/v1/warehouse/products?q=&page=1");
        QTest::newRow("no query") << QueryItems{} << QByteArray("/api/v1/warehouse/products");
    }
    void queryEncoding()
    {
        QFETCH(QueryItems, query);
        QFETCH(QByteArray, target);
        LoopbackHttpServer server;
        server.route("GET", "*", ScriptedAnswer::json(200, "{}"));
        auto api = client(server);
        QVERIFY(runTask(api->get("/warehouse/products", query)).ok());
        QCOMPARE(server.requests().first().target, target);
    }

    // An empty token is treated exactly like an absent one, in both decoding modes.
    void missingTokenSendsNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("strict");
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty, strict") << std::optional<QString>(QString()) << true;
    }
    void missingTokenSendsNothing()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, strict);
        m_token = token;
        LoopbackHttpServer server;
        server.route("*", "*", ScriptedAnswer::json(200, "{}"));
        auto api = client(server, strict ? ApiClient::Decoding::strict : ApiClient::Decoding::lenient);
        const auto read = runTask(api->get("/warehouse/dashboard"));
        const auto write = runTask(api->post("/warehouse/offers/1/toggle"));
        for (const auto& outcome : {read, write}) {
            // Strict decoding reports a missing token as a LocationServiceError with status 401.
            // Lenient decoding reports it as an ApiException whose what() is its message as UTF-8.
            if (strict) {
                const auto error = outcome.errorAs<LocationServiceError>();
                QVERIFY(error.has_value());
                QCOMPARE(error->message(), ApiClient::sessionExpiredMessage);
                QCOMPARE(error->status(), 401);
            } else {
                const auto error = outcome.errorAs<ApiException>();
                QVERIFY(error.has_value());
                QCOMPARE(error->message(), QStringLiteral("انتهت جلسة الدخول. سجّل الدخول من جديد."));
                QCOMPARE(QString::fromUtf8(error->what()), error->message());
            }
        }
        QCOMPARE(server.requestCount(), 0);
    }

    // Two requests lead to two token reads, and the second request carries the replaced token.
    void tokenIsReadAnewForEveryRequest()
    {
        LoopbackHttpServer server;
        server.route("GET", "*", ScriptedAnswer::json(200, "{}"));
        auto api = client(server);
        QVERIFY(runTask(api->get("/warehouse/dashboard")).ok());
        m_token = QStringLiteral("replaced");
        QVERIFY(runTask(api->get("/warehouse/dashboard")).ok());
        QCOMPARE(m_tokenReads, 2);
        QCOMPARE(server.requests().at(1).header("authorization"), QByteArray("Bearer replaced"));
    }

    // Lenient and strict judgement of the same answers.
    void answers_data()
    {
        // lenientValue is the serialized success value. In strict mode a failure also reports the
        // HTTP status it came from.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("lenientFailure"); // empty: success
        QTest::addColumn<QByteArray>("lenientValue");
        QTest::addColumn<QString>("strictFailure"); // empty: success

        const QString unreadable = QStringLiteral("تعذر قراءة استجابة الخادم.");
        const QByteArray unreadableObject = QStringLiteral(R"({"message":"تعذر قراءة استجابة الخادم."})").toUtf8();
        const QByteArray json = "application/json";
        QTest::newRow("200 object") << 200 << json << QByteArray(R"({"b":1,"a":[2]})") << QString()
                                    << QByteArray(R"({"b":1,"a":[2]})") << QString();
        // A 204 with no body is not a failure in lenient mode: the value becomes an object holding
        // the unreadable text. Strict mode fails with that text.
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << QString() << unreadableObject
                                   << unreadable;
        // A top-level array is handled like the empty 204: substituted in lenient mode, refused in
        // strict mode.
        QTest::newRow("200 array") << 200 << json << QByteArray("[1,2]") << QString() << unreadableObject << unreadable;
        // A 200 whose body is that very substitute object passes in both modes, so in lenient mode
        // it looks the same as a substituted answer.
        QTest::newRow("200 carrying the unreadable text itself")
            << 200 << json << unreadableObject << QString() << unreadableObject << QString();
        // A non-JSON error body yields the unreadable text in both modes.
        QTest::newRow("500 html") << 500 << QByteArray("text/html") << QByteArray("<html><body>Error</body></html>")
                                  << unreadable << QByteArray() << unreadable;
        // A 500 with no message gives the client's fallback in lenient mode but a different fixed
        // text in strict mode.
        QTest::newRow("500 empty object")
            << 500 << json << QByteArray("{}") << fallback << QByteArray() << QStringLiteral("تعذر تنفيذ العملية.");
        QTest::newRow("422 errors list")
            << 422 << json << QStringLiteral(R"({"message":"عام","errors":{"phone":["الهاتف مطلوب."]}})").toUtf8()
            << QStringLiteral("الهاتف مطلوب.") << QByteArray() << QStringLiteral("الهاتف مطلوب.");
        // An empty errors list with no message is treated like the bare "{}" answer.
        QTest::newRow("422 empty list, no message")
            << 422 << json << QByteArray(R"({"errors":{"phone":[]}})") << fallback << QByteArray()
            << QStringLiteral("تعذر تنفيذ العملية.");
        QTest::newRow("401 message only") << 401 << json << QStringLiteral(R"({"message":"غير مصرح."})").toUtf8()
                                          << QStringLiteral("غير مصرح.") << QByteArray() << QStringLiteral("غير مصرح.");
        // The declared ISO-8859-1 charset is honoured, so the byte 0xE9 decodes to é.
        QTest::newRow("400 latin-1 body")
            << 400 << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("{\"message\":\"caf\xe9\"}")
            << QStringLiteral("café") << QByteArray() << QStringLiteral("café");
        QTest::newRow("400 message") << 400 << json << QByteArray(R"({"message":"bad"})") << QStringLiteral("bad")
                                     << QByteArray() << QStringLiteral("bad");
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, lenientFailure);
        QFETCH(QByteArray, lenientValue);
        QFETCH(QString, strictFailure);

        LoopbackHttpServer server;
        ScriptedAnswer answer;
        answer.status = status;
        answer.body = body;
        // Without a content type, the answer carries no Content-Type header at all.
        if (!contentType.isEmpty()) {
            answer.headers = {{"Content-Type", contentType}};
        }
        server.route("*", "*", answer);

        const auto lenient = runTask(client(server)->get("/warehouse/dashboard"));
        if (lenientFailure.isEmpty()) {
            QVERIFY(lenient.ok());
            QCOMPARE(QByteArray::fromStdString(lenient.value->dump()), lenientValue);
        } else {
            const auto error = lenient.errorAs<ApiException>();
            QVERIFY(error.has_value());
            QCOMPARE(error->message(), lenientFailure);
        }

        // The strict client asks for a different path, which makes no difference because the route
        // answers every path.
        const auto strict = runTask(client(server, ApiClient::Decoding::strict)->get("/organization/location"));
        if (strictFailure.isEmpty()) {
            QVERIFY(strict.ok());
        } else {
            const auto error = strict.errorAs<LocationServiceError>();
            QVERIFY(error.has_value());
            QCOMPARE(error->message(), strictFailure);
            QCOMPARE(error->status(), status);
        }
    }

    void transportFailuresPassUnchanged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("timeout");
        // A connection closed without an answer is a TransportError. An answer that never comes
        // ends as a TimeoutError after the 300 ms limit, and the test asserts the two are never
        // reported together, in both decoding modes.
        QTest::newRow("closed without answer") << int(ScriptedAnswer::Kind::CloseWithoutAnswer) << false;
        QTest::newRow("never answers") << int(ScriptedAnswer::Kind::NeverAnswer) << true;
    }
    void transportFailuresPassUnchanged()
    {
        QFETCH(int, kind);
        QFETCH(bool, timeout);
        LoopbackHttpServer server;
        ScriptedAnswer answer;
        answer.kind = ScriptedAnswer::Kind(kind);
        server.route("*", "*", answer);
        for (const auto decoding : {ApiClient::Decoding::lenient, ApiClient::Decoding::strict}) {
            const auto outcome = runTask(client(server, decoding, 300ms)->post("/team", {{"name", "x"}}));
            QCOMPARE(outcome.errorAs<TimeoutError>().has_value(), timeout);
            QCOMPARE(outcome.errorAs<TransportError>().has_value(), !timeout);
        }
    }

    // The service object, and with it the client and its transport, may go while the token is read: the request
    // holds what it uses and still goes out once.
    void requestOutlivesItsClient()
    {
        LoopbackHttpServer server;
        server.route("GET", "/api/v1/team", ScriptedAnswer::json(200, R"({"ok":true})"));
        auto transport = NetworkHttpClient::createShared();
        auto api = std::make_unique<ApiClient>(server.url("/api/v1").toString(), transport, [] { return slowToken(); },
                                               fallback, 5s);
        // get() hands back the task before the token has been read.
        auto pending = api->get("/team");
        // The client and its transport are released while the request is still waiting for the
        // token. Running the task afterwards still succeeds, and exactly one request reaches the
        // server.
        api.reset();
        transport.reset();
        const auto outcome = runTask(std::move(pending));
        QVERIFY(outcome.ok());
        QCOMPARE(QByteArray::fromStdString(outcome.value->dump()), QByteArray(R"({"ok":true})"));
        QCOMPARE(server.requestCount(), 1);
    }

    void timeoutBoundsWholeExchange_data()
    {
        QTest::addColumn<int>("delayBeforeHeadersMs");
        QTest::addColumn<int>("delayInsideBodyMs");
        // A 1500 ms delay before the headers, or in the middle of the body, overruns the 400 ms
        // limit either way, so the limit covers the whole exchange and not just the first byte.
        QTest::newRow("slow to answer") << 1500 << 0;
        QTest::newRow("slow body") << 0 << 1500;
    }
    void timeoutBoundsWholeExchange()
    {
        QFETCH(int, delayBeforeHeadersMs);
        QFETCH(int, delayInsideBodyMs);
        LoopbackHttpServer server;
        ScriptedAnswer answer = ScriptedAnswer::json(200, R"({"a":"0123456789"})");
        answer.delayBeforeHeadersMs = delayBeforeHeadersMs;
        answer.delayInsideBodyMs = delayInsideBodyMs;
        server.route("*", "*", answer);
        QVERIFY(runTask(client(server, ApiClient::Decoding::lenient, 400ms)->get("/team"))
                    .errorAs<TimeoutError>()
                    .has_value());
        // A request's own limit replaces the client's one.
        QVERIFY(runTask(client(server, ApiClient::Decoding::lenient, 400ms)->get("/team", {}, 5s)).ok());
    }

    void redirectToAnotherOriginNeverCarriesTheToken()
    {
        LoopbackHttpServer other;
        other.route("*", "*", ScriptedAnswer::json(200, R"({"stolen":true})"));
        LoopbackHttpServer server;
        ScriptedAnswer redirect;
        // The first server answers 302 to the other server's origin. The test requires that the
        // other server sees no request and that the value cannot come from it.
        redirect.status = 302;
        redirect.headers = {{"Location", other.url("/api/v1/warehouse/dashboard").toEncoded()}};
        server.route("*", "*", redirect);
        const auto outcome = runTask(client(server)->get("/warehouse/dashboard"));
        QVERIFY(!outcome.ok() || !outcome.value->contains("stolen"));
        QCOMPARE(other.requestCount(), 0);
        QCOMPARE(server.requestCount(), 1);
    }

    // Each direct service object talks over its own client with its own fallback text and decoding.
    void directServiceObjects()
    {
        LoopbackHttpServer server;
        // Every route answers 500 "{}", which exposes each service's own fallback text and
        // decoding.
        server.route("*", "*", ScriptedAnswer::json(500, "{}"));
        const QString base = server.url("/api/v1").toString();
        AccountService account(base, tokenSource());
        TeamService team(base, tokenSource());
        PlatformService platform(base, tokenSource());
        LocationService location(base, tokenSource());
        QCOMPARE(runTask(account.api().get("/auth/profile")).errorAs<ApiException>()->message(), fallback);
        QCOMPARE(runTask(team.api().get("/team")).errorAs<ApiException>()->message(), fallback);
        // This service's fallback text differs from the one shared by the account and team
        // services.
        QCOMPARE(runTask(platform.api().get("/notifications")).errorAs<ApiException>()->message(),
                 QStringLiteral("تعذر تنفيذ العملية."));
        // LocationService::readTimeout is passed as the per-request limit. Its strict decoding
        // yields a LocationServiceError that carries the status 500.
        const auto error = runTask(location.api().get("/organization/location", {}, LocationService::readTimeout))
                               .errorAs<LocationServiceError>();
        QVERIFY(error.has_value());
        QCOMPARE(error->status(), 500);
        // One request per service, four in all.
        QCOMPARE(server.requestCount(), 4);
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_ApiClient.moc"
