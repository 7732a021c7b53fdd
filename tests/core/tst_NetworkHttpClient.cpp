/*
 * Runs NetworkHttpClient against LoopbackHttpServer, a local server that answers from scripted
 * routes or queued answers and records what it received, so tests compare both the outcome and
 * what went over the wire. runTask turns a send or an exchange's result into an outcome holding
 * either the response or an error that errorAs tests for TransportError or TimeoutError.
 * HttpResponseParser is also fed raw bytes directly, to check framing without a socket. Together
 * the tests fix that statuses are answers, that nothing is resent after a failure, how redirects
 * are limited and how timeouts are counted.
 */
#include "core/HttpExchange.h"
#include "core/HttpResponseParser.h"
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
    // A 422 still counts as an answer: the outcome is ok and carries the status, the reason phrase
    // from the status line, the body and the headers.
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
        // The target is recorded with its query string, as the client put it on the request line.
        QCOMPARE(seen.target, QByteArray("/api/v1/things?q=1"));
        // The request sent Authorization capitalized and the lookup uses lowercase, so header
        // lookup ignores case.
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer t"));
        QCOMPARE(seen.body, QByteArray(R"({"a":1})"));
    }

    void failuresBecomeTransportOrTimeoutErrors_data()
    {
        // The kind travels as an int and is cast back to ScriptedAnswer::Kind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("timeout");
        // A closed connection yields a TransportError, while a server that never answers runs into
        // the 300 ms request timeout and yields a TimeoutError; each row expects exactly one of
        // the two.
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

    // A write the service may have carried out must not reach it a second time, whatever the method: a
    // connection that closes before any answer is a failure, never a reason to send again.
    void connectionClosedUnansweredSendsOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        // GET and HEAD are included though they carry no body: no method is singled out for a
        // resend.
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray();
        QTest::newRow("POST") << QByteArray("POST") << QByteArray(R"({"quantity":3})");
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("{}");
        QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray(R"({"status":"active"})");
    }
    void connectionClosedUnansweredSendsOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        LoopbackHttpServer server;
        server.route(method, "*", ScriptedAnswer::closeWithoutAnswer());
        NetworkHttpClient client;
        HttpRequest request;
        request.method = method;
        request.url = server.url("/api/v1/warehouse/orders/57/confirm");
        request.body = body;
        // The long timeout makes the exchange end because the connection closed, not because time
        // ran out, so the error is a TransportError.
        request.timeout = 2000ms;
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.errorAs<TransportError>().has_value());
        // The service may have acted on it: a caller must not take the failure for one that wrote nothing.
        QVERIFY(outcome.errorAs<TransportError>()->mayHaveBeenSent());
        // A retry would go out as the failure is met, ahead of the next request the client is given.
        server.enqueue("GET", "/after", ScriptedAnswer::json(200, "{}"));
        HttpRequest after;
        after.url = server.url("/after");
        // Had the first request been resent, the server would see three requests or the second
        // would not be /after; exactly two, the second being /after, shows it went out once.
        QVERIFY(runTask(client.send(after)).ok());
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(server.requests().at(1).path(), QByteArray("/after"));
        // The single recorded first request still has the method and body the caller gave.
        QCOMPARE(server.requests().first().method, method);
        QCOMPARE(server.requests().first().body, body);
    }

    // Every status line is an answer of the service; none of them is a transport failure.
    void everyStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("401") << 401;
        QTest::newRow("407") << 407;
        QTest::newRow("500") << 500;
        QTest::newRow("204") << 204;
    }
    void everyStatusIsAnAnswer()
    {
        QFETCH(int, status);
        LoopbackHttpServer server;
        // The 204 row sends no body, matching a status that carries none.
        server.route("POST", "*", ScriptedAnswer::json(status, status == 204 ? QByteArray() : R"({"message":"m"})"));
        NetworkHttpClient client;
        HttpRequest request;
        request.method = "POST";
        request.url = server.url("/x");
        request.body = "{}";
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->statusCode, status);
        // One request per row shows that no status, 401 and 407 included, makes the client send
        // again.
        QCOMPARE(server.requestCount(), 1);
    }

    // Answers as servers frame them, fed in pieces the way a connection delivers them.
    void parserReadsFramedAnswers_data()
    {
        // pieces are fed in order; head marks the answer as one to a HEAD request; closed ends the
        // input as a closed connection would; status -1 marks a row that must fail.
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("head");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The pieces split inside a header name and inside the body, so the parser must keep
        // partial input between feeds.
        QTest::newRow("length") << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 5\r\n\r\nhel", "lo"}
                                << false << false << 200 << QByteArray("hello");
        // Chunk sizes are hex with extensions after a semicolon ignored; the zero chunk and its
        // trailer end the body, so abc plus d gives abcd.
        QTest::newRow("chunked") << QByteArrayList{"HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3\r",
                                                   "\nabc\r\n1;x=y\r\nd\r\n0\r\nTrailer: t\r\n\r\n"}
                                 << false << false << 201 << QByteArray("abcd");
        // With neither a length nor chunking the body runs until close, so the answer is complete
        // only after finishInput.
        QTest::newRow("until close") << QByteArrayList{"HTTP/1.0 200 OK\r\n\r\nall", " of it"} << false << true << 200
                                     << QByteArray("all of it");
        // The interim 100 answer is skipped and the 404 after it is the result.
        QTest::newRow("interim answer first")
            << QByteArrayList{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}"}
            << false << false << 404 << QByteArray("{}");
        // An answer to HEAD has no body whatever its Content-Length says, so it is complete right
        // after the blank line.
        QTest::newRow("head has no body") << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n"} << true
                                          << false << 200 << QByteArray();
        // Only 3 of the 40 announced bytes arrive before close; a short body is a failure, not a
        // truncated success.
        QTest::newRow("cut short") << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nabc"} << false << true
                                   << -1 << QByteArray();
        QTest::newRow("closed before headers") << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-"} << false << true << -1
                                               << QByteArray();
        // Input that is not an HTTP status line fails at once, with no close needed.
        QTest::newRow("not HTTP") << QByteArrayList{"SSH-2.0-OpenSSH\r\n"} << false << false << -1 << QByteArray();
        const QByteArray longHeader = "X-Filler: " + QByteArray(10000, 'y') + "\r\n";
        // Thirty lines of 10 + 10000 + 2 = 10012 bytes make 300360 bytes of headers, more than
        // 262144.
        QTest::newRow("headers past 256 KiB")
            << QByteArrayList{"HTTP/1.1 200 OK\r\n" + longHeader.repeated(30) + "\r\n"} << false << false << -1
            << QByteArray();
        // 101 header lines make the parse fail.
        QTest::newRow("more than 100 headers")
            << QByteArrayList{"HTTP/1.1 200 OK\r\n" + QByteArray("X: y\r\n").repeated(101) + "\r\n"} << false
            << false << -1 << QByteArray();
        // Eleven interim answers in a row fail even though a final answer follows them.
        QTest::newRow("interim answers without end")
            << QByteArrayList{QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(11) +
                              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}
            << false << false << -1 << QByteArray();
        // Repeated Content-Length values are accepted only when equal; differing ones fail rather
        // than one being picked.
        QTest::newRow("content lengths that disagree")
            << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 20\r\n\r\n{}"} << false
            << false << -1 << QByteArray();
        QTest::newRow("content lengths that agree")
            << QByteArrayList{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}"} << false
            << false << 200 << QByteArray("{}");
        // When chunked is not the last transfer coding the body runs until close, the
        // Content-Length of 2 is ignored and all six bytes become the body.
        QTest::newRow("a final coding other than chunked runs until close")
            << QByteArrayList{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\nContent-Length: 2\r\n\r\n",
                              "abcdef"}
            << false << true << 200 << QByteArray("abcdef");
    }
    void parserReadsFramedAnswers()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, head);
        QFETCH(bool, closed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpResponseParser parser(head);
        for (const QByteArray& piece : pieces) {
            parser.feed(piece);
        }
        if (closed) {
            parser.finishInput();
        }
        // A failed parse is expected exactly when the row's status is negative.
        QCOMPARE(parser.hasFailed(), status < 0);
        if (status >= 0) {
            QVERIFY(parser.isComplete());
            QCOMPARE(parser.statusCode(), status);
            QCOMPARE(parser.body(), body);
        }
    }

    // Only a Content-Length that frames the body announces its length: the exchange refuses a long one before
    // reading, and must not refuse a HEAD answer or a chunked body for it.
    void announcedLengthIsTheFramingOne()
    {
        // A HEAD answer is complete after its headers and announces no length, so a large
        // Content-Length cannot make the exchange refuse it.
        HttpResponseParser head(true);
        head.feed("HTTP/1.1 200 OK\r\nContent-Length: 9000000\r\n\r\n");
        QVERIFY(head.isComplete());
        QVERIFY(!head.announcedLength());
        HttpResponseParser chunked;
        chunked.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 9000000\r\n\r\n");
        // With chunked framing the Content-Length does not frame the body, so nothing is
        // announced.
        QVERIFY(!chunked.announcedLength());
        HttpResponseParser framed;
        framed.feed("HTTP/1.1 200 OK\r\nContent-Length: 9000000\r\n\r\n");
        // A plain Content-Length that frames the body is announced as its full value.
        QCOMPARE(framed.announcedLength(), std::optional<qint64>(9000000));
    }

    void redirectOneTooManyIsTransportError()
    {
        LoopbackHttpServer server;
        ScriptedAnswer redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", "/api/v1/again"}};
        // The route redirects to itself, so following it never ends on its own.
        server.route("GET", "/api/v1/again", redirect);
        NetworkHttpClient client;
        HttpRequest request;
        request.url = server.url("/api/v1/again");
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.errorAs<TransportError>().has_value());
        // The server sees the first request plus one per followed redirect; the redirect after
        // maximumRedirects is not followed and the send fails.
        QCOMPARE(server.requestCount(), 1 + HttpExchange::maximumRedirects);
    }

    void redirectWithinTheOriginIsFollowed()
    {
        LoopbackHttpServer server;
        ScriptedAnswer redirect;
        // A 303 after a POST is followed to the Location with its query intact, and since the
        // origin is unchanged the Authorization header goes along.
        redirect.status = 303;
        redirect.headers = {{"Location", "/api/v1/done?x=1"}};
        server.route("POST", "/api/v1/start", redirect);
        server.route("GET", "/api/v1/done", ScriptedAnswer::json(200, R"({"ok":true})"));
        NetworkHttpClient client;
        HttpRequest request;
        request.method = "POST";
        request.url = server.url("/api/v1/start");
        request.headers = {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}};
        request.body = "{}";
        const auto outcome = runTask(client.send(request));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->statusCode, 200);
        QCOMPARE(outcome.value->body, QByteArray(R"({"ok":true})"));
        QCOMPARE(server.requestCount(), 2);
        QCOMPARE(server.requests().at(1).target, QByteArray("/api/v1/done?x=1"));
        QCOMPARE(server.requests().at(1).header("authorization"), QByteArray("Bearer t"));
    }

    void refusedConnectionIsTransportError()
    {
        // The server lives only inside the block, so nothing listens on its port once the client
        // connects and the connection is refused.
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
        // The error records the URL it was raised for.
        QCOMPARE(error->url(), request.url);
        // Nothing reached any service: the request may be offered again.
        QVERIFY(!error->mayHaveBeenSent());
    }

    void bodyLimitStartsWhenHeadersArrive()
    {
        LoopbackHttpServer server;
        ScriptedAnswer slowBody = ScriptedAnswer::json(200, QByteArray(4000, 'x'));
        // The server pauses 250 ms before the headers and 250 ms again inside the body.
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

        // Cutting the last limit to 100 ms, below the 250 ms pause inside the body, makes the same
        // request time out, so that limit covers the body phase.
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
        // Location is an absolute URL on a second server, so it points to another origin.
        redirect.headers = {{"Location", other.url("/steal").toString().toUtf8()}};
        origin.route("GET", "/start", redirect);
        other.route("GET", "/steal", ScriptedAnswer::json(200, "{}"));
        NetworkHttpClient client;
        HttpRequest request;
        request.url = origin.url("/start");
        request.headers = {{"Authorization", "Bearer secret"}};
        // A redirect followed would be asked before the send ends.
        const auto outcome = runTask(client.send(request));
        // The other server never receives a request, so the bearer token never leaves the origin;
        // the client may either fail or hand back the 302 itself.
        QCOMPARE(other.requestCount(), 0);
        QVERIFY(!outcome.ok() || outcome.value->statusCode == 302);
    }
};

// Creates a QCoreApplication, giving the client and the local servers an event loop without a GUI.
QTEST_GUILESS_MAIN(TestNetworkHttpClient)
#include "tst_NetworkHttpClient.moc"
