#include "core/NetworkHttpClient.h"
#include "core/TransportErrors.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QElapsedTimer>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;

class TestNetworkHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void sendsHeadersAndBodyAndReadsAnswer()
    {
        LoopbackHttpServer server;
        ScriptedAnswer answer = ScriptedAnswer::json(422, R"({"message":"x"})");
        answer.reason = "Custom Reason";
        server.route("POST", "/api/v1/things", answer);
        NetworkHttpClient client;
        HttpRequest request;
        request.method = "POST";
        request.url = server.url("/api/v1/things?q=1");
        request.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer t"}};
        request.body = R"({"a":1})";
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->statusCode, 422);
        QCOMPARE(outcome.value->reasonPhrase, QByteArray("Custom Reason"));
        QCOMPARE(outcome.value->body, QByteArray(R"({"message":"x"})"));
        QCOMPARE(outcome.value->header("content-type"), QByteArray("application/json"));
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest& seen = server.requests().first();
        QCOMPARE(seen.target, QByteArray("/api/v1/things?q=1"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer t"));
        QCOMPARE(seen.body, QByteArray(R"({"a":1})"));
    }

    void failuresBecomeTransportOrTimeoutErrors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("timeout");
        QTest::newRow("closed without answer") << int(ScriptedAnswer::Kind::CloseWithoutAnswer) << false;
        QTest::newRow("never answers") << int(ScriptedAnswer::Kind::NeverAnswer) << true;
    }
    void failuresBecomeTransportOrTimeoutErrors()
    {
        QFETCH(int, kind);
        QFETCH(bool, timeout);
        LoopbackHttpServer server;
        ScriptedAnswer answer;
        answer.kind = ScriptedAnswer::Kind(kind);
        server.route("GET", "*", answer);
        NetworkHttpClient client;
        HttpRequest request;
        request.url = server.url("/x");
        request.timeout = 300ms;
        const auto outcome = runTask(client.send(request));
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.errorAs<TimeoutError>().has_value(), timeout);
        QCOMPARE(outcome.errorAs<TransportError>().has_value(), !timeout);
    }

    void refusedConnectionIsTransportError()
    {
        quint16 port = 0;
        {
            LoopbackHttpServer server;
            port = server.port();
        }
        NetworkHttpClient client;
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        const auto outcome = runTask(client.send(request));
        const auto error = outcome.errorAs<TransportError>();
        QVERIFY(error.has_value());
        QCOMPARE(error->url(), request.url);
    }

    void bodyLimitStartsWhenHeadersArrive()
    {
        LoopbackHttpServer server;
        ScriptedAnswer slowBody = ScriptedAnswer::json(200, QByteArray(4000, 'x'));
        slowBody.delayBeforeHeadersMs = 250;
        slowBody.delayInsideBodyMs = 250;
        server.route("GET", "/slow", slowBody);
        NetworkHttpClient client;
        HttpRequest request;
        request.url = server.url("/slow");
        // Each phase takes 250 ms: within 400 ms apiece, although 500 ms in all.
        std::unique_ptr<HttpExchange> exchange(client.start(request, ExchangeLimits{std::nullopt, 400ms, 400ms}));
        auto outcome = runTask(exchange->result());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->body.size(), 4000);

        std::unique_ptr<HttpExchange> tooSlow(client.start(request, ExchangeLimits{std::nullopt, 400ms, 100ms}));
        outcome = runTask(tooSlow->result());
        QVERIFY(outcome.errorAs<TimeoutError>().has_value());
    }

    void redirectToAnotherOriginIsNotFollowed()
    {
        LoopbackHttpServer origin;
        LoopbackHttpServer other;
        ScriptedAnswer redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", other.url("/steal").toString().toUtf8()}};
        origin.route("GET", "/start", redirect);
        other.route("GET", "/steal", ScriptedAnswer::json(200, "{}"));
        NetworkHttpClient client;
        HttpRequest request;
        request.url = origin.url("/start");
        request.headers = {{"Authorization", "Bearer secret"}};
        const auto outcome = runTask(client.send(request));
        QTest::qWait(50);
        QCOMPARE(other.requestCount(), 0);
        QVERIFY(!outcome.ok() || outcome.value->statusCode == 302);
    }
};

QTEST_GUILESS_MAIN(TestNetworkHttpClient)
#include "tst_NetworkHttpClient.moc"
