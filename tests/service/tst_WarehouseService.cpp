/*
 * Runs the warehouse service over the offline-aware read client against a scripted loopback
 * server. A refused write must reach the caller as an ApiException carrying the service's first
 * field error, and requests must carry the bearer token and JSON content type. A failed read with
 * nothing cached then opens the shared circuit breaker, after which a write fails with a
 * TransportError and the server records no new request.
 */
#include "core/TransportErrors.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/ApiException.h"
#include "service/WarehouseService.h"
#include "support/Borrowed.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

// The warehouse service over the real offline-aware client: its failures and refusals reach callers unchanged.
class TestWarehouseService : public QObject
{
    Q_OBJECT

private:
    // Yields a fixed token at once; the Authorization header check below depends on its value.
    QCoro::Task<std::optional<QString>> readToken() { co_return std::optional<QString>(QStringLiteral("tok-W")); }
    TokenSource tokenSource()
    {
        // Captures this, so the token source is valid only while the test object lives, which
        // covers every service built in the slot.
        return [this] { return readToken(); };
    }

private slots:
    void answersAndRefusalsPassThrough()
    {
        // A fresh temporary directory holds the cache files, so nothing cached by an earlier run
        // can answer the dashboard read.
        QTemporaryDir directory;
        LoopbackHttpServer server;
        server.route("POST", "/api/v1/warehouse/orders/4/confirm",
                     ScriptedAnswer::json(422, R"({"errors":{"quantities":["الكمية أكبر من المطلوب."]}})"));
        server.route("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::closeWithoutAnswer());
        ServerCircuitBreaker circuit;
        auto cache = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSource(), Clock::system(),
                                                         directory.path());
        // The client keeps a pointer to the circuit, so circuit is declared first and is destroyed
        // after the client.
        OfflineReadClient client(cache, &circuit);
        // borrowed hands the client over without ownership, so the client must outlive the
        // service, as the declaration order here ensures.
        WarehouseService service(server.url("/api/v1").toString(), borrowed(client), tokenSource());

        // idPath joins the prefix, id and suffix into "/warehouse/orders/4/confirm", matching the
        // scripted route.
        const auto rejected = runTask(service.api().post(ApiClient::idPath("/warehouse/orders/", 4, "/confirm"),
                                                         {{"quantities", ordered_json::array({9})}}));
        // The 422 answer becomes an ApiException whose message is the first entry of the first
        // field in "errors".
        QCOMPARE(rejected.errorAs<ApiException>()->message(), QStringLiteral("الكمية أكبر من المطلوب."));
        QCOMPARE(server.requests().first().header("authorization"), QByteArray("Bearer tok-W"));
        QCOMPARE(server.requests().first().header("content-type"), QByteArray("application/json; charset=utf-8"));

        // A failed read with nothing cached opens the circuit; the next write is refused without a request.
        QVERIFY(runTask(service.api().get("/warehouse/dashboard")).errorAs<TransportError>().has_value());
        // Counts requests before the write, so an unchanged count afterwards proves the write
        // never reached the server.
        const int sent = server.requestCount();
        const auto refused = runTask(service.api().post("/warehouse/offers/2/toggle"));
        const auto refusal = refused.errorAs<TransportError>();
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->message(), QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً."));
        QCOMPARE(server.requestCount(), sent);
    }
};

QTEST_GUILESS_MAIN(TestWarehouseService)
#include "tst_WarehouseService.moc"
