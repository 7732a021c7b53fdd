/*
 * Tests OfflineReadClient against a loopback HTTP server, a manual clock, a token holder, a cache
 * store in a temporary directory and a circuit breaker, all rebuilt by init for each test and row
 * and torn down by cleanup. A test scripts the server's answers and may seed a cache record at a
 * chosen age. It then sends through the client with runTask and checks four things: whether the
 * response came from the server or from the cache, the breaker's state, what the process-wide
 * offlineReadStatus() notifier published, and what the store holds afterwards. Data slots supply
 * the rows that their matching test slots read back with QFETCH.
 */
#include "support/StoreFixture.h"
#include "core/IsoTime.h"
#include "core/TransportErrors.h"
#include "offline/OfflineReadClient.h"
#include "offline/OfflineReadStatus.h"
#include "offline/ReachabilityMonitor.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The message of the refusal the client raises when the breaker blocks a request before sending.
// Tests compare against it to tell a local refusal from a real transport failure.
const QString refusalText = QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً.");
// The seeded and server bodies differ, so every check can tell which side an answer came from.
const QByteArray savedBody = "{\"saved\":true}";
const QByteArray freshBody = "{\"fresh\":true}";

// Shorter than the program's, so that a row waiting out a limit takes a fraction of the real time; the budget
// still leaves loopback answers ample room.
const OfflineReadLimits testLimits{2000ms, 500ms};
// Between the budget and the time limit.
constexpr int lateAnswerMs = 1000;

// Delays only the headers. With lateAnswerMs of 1000, headers arrive after the 500 ms budget but
// before the 2000 ms time limit.
ScriptedAnswer answerWith(int status, const QByteArray& body, int delayMs = 0)
{
    ScriptedAnswer answer = ScriptedAnswer::json(status, body);
    answer.delayBeforeHeadersMs = delayMs;
    return answer;
}

} // namespace

class TestOfflineReadClient : public QObject
{
    Q_OBJECT

private:
    // Store and breaker share m_clock, so one advance ages saved records and breaker windows
    // together.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::shared_ptr<ManualClock> m_clock;
    std::shared_ptr<TokenHolder> m_holder;
    std::shared_ptr<OfflineCacheStore> m_store;
    std::unique_ptr<ServerCircuitBreaker> m_circuit;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<OfflineReadClient> m_client;

    // Server routes are matched on the full "/api/v1/..." path, so route patterns repeat that
    // prefix.
    QUrl urlOf(const QString& path) const { return m_server->url("/api/v1" + path); }
    // Records are keyed by the fully encoded URL text including the query, so seeding and reading
    // use the form the client sends.
    QString urlTextOf(const QString& path) const { return urlOf(path).toString(QUrl::FullyEncoded); }

    HttpRequest request(const QByteArray& method, const QString& path) const
    {
        HttpRequest r;
        r.method = method;
        r.url = urlOf(path);
        // The token-a bearer is checked later, to show that a background refresh reuses the
        // original request's headers.
        r.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer token-a"}};
        return r;
    }
    Outcome<HttpResponse> send(const QByteArray& method, const QString& path)
    {
        return runTask(m_client->send(request(method, path)));
    }
    // A record saved `ago` before now.
    void seed(const QString& path, microseconds ago = 0us, const QByteArray& body = savedBody)
    {
        // Steps the clock back so the store stamps the record `ago` earlier, then restores it. For
        // example, ago = 20 min saves at now − 20 min, and the clock ends back at now.
        m_clock->advance(-ago);
        QVERIFY(runTask(m_store->saveEntry(urlTextOf(path), body, 200, {{"Content-Type", "application/json"}})).ok());
        m_clock->advance(ago);
    }
    std::optional<CachedResponse> cachedOf(const QString& path)
    {
        auto outcome = runTask(m_store->readEntry(urlTextOf(path)));
        // A failed read is reported the same way as an absent record.
        return outcome.ok() ? *outcome.value : std::nullopt;
    }
    void openCircuit()
    {
        // A single recorded failure is enough to open this breaker, as the QVERIFY checks.
        m_circuit->recordFailure();
        QVERIFY(m_circuit->isOpen());
    }
    void makeHalfOpen()
    {
        openCircuit();
        // Waiting out the whole open window moves the breaker to half-open, where one probe may
        // pass.
        m_clock->advance(ServerCircuitBreaker::openWindow);
        QVERIFY(m_circuit->isHalfOpen());
    }
    // Answers built from the cache carry the "x-talvo-offline-cache: hit" header; server answers
    // do not.
    static bool isFromCache(const HttpResponse& response) { return response.header("x-talvo-offline-cache") == "hit"; }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        // The manual clock starts at the current time and moves only when a test advances it.
        m_clock = std::make_shared<ManualClock>(nowMillis());
        m_holder = std::make_shared<TokenHolder>();
        m_store = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSourceOf(m_holder), m_clock,
                                                      m_tmp->path() + "/cache");
        m_circuit = std::make_unique<ServerCircuitBreaker>(m_clock);
        m_server = std::make_unique<LoopbackHttpServer>();
        // Each test gets its own breaker instead of the process-wide one, so an opened circuit
        // cannot leak into the next test.
        m_client = std::make_unique<OfflineReadClient>(m_store, m_circuit.get(), testLimits);
    }
    void cleanup()
    {
        // The client and server go first, so in-flight work stops before the store and directory
        // it writes into are destroyed.
        m_client.reset();
        m_server.reset();
        QTest::qWait(20); // lets deferred deletions and background completions settle
        m_circuit.reset();
        m_store.reset();
        m_tmp.reset();
    }

    // Tests shorten the limits; the program runs with these.
    void programLimits()
    {
        // Built without limits, so it shows the program defaults that testLimits shortens.
        const OfflineReadClient client(m_store, m_circuit.get());
        QCOMPARE(client.limits().requestTimeout, milliseconds(8000));
        QCOMPARE(client.limits().fastFallbackBudget, milliseconds(900));
        const ReachabilityMonitor monitor(QStringLiteral("http://127.0.0.1:9/api/v1"), nullptr);
        QCOMPARE(monitor.probeTimeout(), milliseconds(2000));
    }

    void answerHandling_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<bool>("servedFromCache");
        QTest::addColumn<QString>("recordAfter"); // "saved", "seeded", "none"
        // A 301 never reaches this client as an answer: the transport follows it within the origin or fails.
        // 407 is an answer like any other, although the network layer files it with the proxy failures.
        const QList<int> statuses = {200, 204, 300, 304, 401, 404, 407, 408, 409, 429, 500, 503};
        for (const int status : statuses) {
            for (const bool seeded : {true, false}) {
                // Only 408, 429 and every 5xx count as transient; those are the only statuses that
                // fall back to a saved answer.
                const bool transient = status == 408 || status == 429 || status >= 500;
                QString after;
                // Expected record afterwards: any 2xx is saved as answered, even 204 with its
                // empty body. A non-transient 4xx leaves no record, even when one was seeded. 3xx,
                // 304 and transient statuses keep the seed. Examples: "404 cached" ends with no
                // record, while "503 cached" is served from the cache and keeps it.
                if (status >= 200 && status < 300) {
                    after = "saved";
                } else if (status >= 400 && !transient) {
                    after = "none";
                } else {
                    after = seeded ? "seeded" : "none";
                }
                // A row is served from the cache only when its status is transient and a record
                // was seeded.
                QTest::addRow("%d %s", status, seeded ? "cached" : "not cached")
                    << status << seeded << (transient && seeded) << after;
            }
        }
    }
    void answerHandling()
    {
        QFETCH(int, status);
        QFETCH(bool, seeded);
        QFETCH(bool, servedFromCache);
        QFETCH(QString, recordAfter);
        // The query stays in the cache key, but the route matches the path alone.
        const QString path = "/warehouse/orders?status=pending";
        if (seeded) {
            seed(path, 20min);
        }
        // 204 and 304 are scripted with an empty body, which the saved record must then match.
        const QByteArray body = (status == 204 || status == 304) ? QByteArray() : freshBody;
        m_server->route("GET", "/api/v1/warehouse/orders", answerWith(status, body));
        // The spy starts just before the send, so it counts only what this one read publishes.
        QSignalSpy published(&offlineReadStatus(), &OfflineReadStatusNotifier::changed);

        const auto outcome = send("GET", path);
        QVERIFY(outcome.ok());
        const HttpResponse& response = *outcome.value;
        QCOMPARE(m_server->requestCount(), 1);
        // Even a 500 closes the breaker, because any answer proves the server is reachable.
        QVERIFY(m_circuit->isClosed()); // any answer means the server is reachable
        QCOMPARE(published.count(), 1);
        const OfflineReadStatus status_ = offlineReadStatus().value();
        // The section label comes from the orders path, not from the outcome.
        QCOMPARE(status_.section, std::optional<QString>("الطلبات"));
        if (servedFromCache) {
            QVERIFY(isFromCache(response));
            QCOMPARE(response.statusCode, 200);
            QCOMPARE(response.body, savedBody);
            QCOMPARE(response.reasonPhrase, QByteArray("Talvo Offline Cache"));
            QCOMPARE(response.header("content-type"), QByteArray("application/json"));
            // The seed was saved 20 min before the restored clock, and the cache headers and
            // status report that instant.
            const UtcTime savedAt = m_clock->now() - 20min;
            QCOMPARE(response.header("x-talvo-cache-saved-at"), formatIsoUtc(savedAt).toUtf8());
            QCOMPARE(response.request.url, urlOf(path));
            QCOMPARE(status_.mode, OfflineReadMode::cachedStale);
            QCOMPARE(status_.savedAt, std::optional<UtcTime>(savedAt));
        } else {
            QVERIFY(!isFromCache(response));
            QCOMPARE(response.statusCode, status);
            QCOMPARE(response.body, body);
            QCOMPARE(status_.mode, OfflineReadMode::online);
            QVERIFY(!status_.savedAt);
        }
        const auto record = cachedOf(path);
        // "saved" rows hold the server's body and status, replacing any seed.
        if (recordAfter == "saved") {
            QVERIFY(record);
            QCOMPARE(record->body, body);
            QCOMPARE(record->statusCode, status);
        } else if (recordAfter == "seeded") {
            QVERIFY(record);
            QCOMPARE(record->body, savedBody);
        } else {
            QVERIFY(!record);
        }
    }

    void networkFailureServesTheSavedAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("agoSeconds");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("section");
        // Orders turn stale after 15 min, so a 20-minute-old seed is stale.
        QTest::newRow("orders 20 min old are stale")
            << "/warehouse/orders" << qint64(20 * 60) << int(OfflineReadMode::cachedStale) << "الطلبات";
        // Products stay fresh for 24 h, so the same age is still fresh.
        QTest::newRow("products 20 min old are fresh")
            << "/warehouse/products" << qint64(20 * 60) << int(OfflineReadMode::cachedFresh) << "البيانات المحفوظة";
        // The freshness boundary is inclusive: exactly 300 s is fresh, while 301 s on the next row
        // is stale.
        QTest::newRow("statement exactly 5 min old is fresh")
            << "/warehouse/finance/statement" << qint64(5 * 60) << int(OfflineReadMode::cachedFresh) << "كشف الحساب";
        QTest::newRow("statement 5 min 1 s old is stale") << "/warehouse/finance/statement" << qint64(5 * 60 + 1)
                                                          << int(OfflineReadMode::cachedStale) << "كشف الحساب";
    }
    void networkFailureServesTheSavedAnswer()
    {
        QFETCH(QString, path);
        QFETCH(qint64, agoSeconds);
        QFETCH(int, mode);
        QFETCH(QString, section);
        seed(path, seconds(agoSeconds));
        // Every request gets a dropped connection, a transport failure rather than an HTTP answer.
        m_server->route("GET", "*", ScriptedAnswer::closeWithoutAnswer());
        const auto outcome = send("GET", path);
        QVERIFY(outcome.ok());
        QVERIFY(isFromCache(*outcome.value));
        QCOMPARE(int(offlineReadStatus().value().mode), mode);
        QCOMPARE(offlineReadStatus().value().section, std::optional<QString>(section));
        // A network failure opens the breaker even when the saved answer hides it from the caller.
        QVERIFY(m_circuit->isOpen());
    }

    void failureWithoutSavedAnswerIsRaised_data()
    {
        QTest::addColumn<bool>("neverAnswers");
        QTest::newRow("connection closed") << false;
        QTest::newRow("no answer within the time limit") << true;
    }
    void failureWithoutSavedAnswerIsRaised()
    {
        QFETCH(bool, neverAnswers);
        // A server that never answers runs into the 2000 ms time limit.
        m_server->route("GET", "*",
                        neverAnswers ? ScriptedAnswer::neverAnswer() : ScriptedAnswer::closeWithoutAnswer());
        const auto outcome = send("GET", "/warehouse/dashboard");
        QVERIFY(!outcome.ok());
        // A timeout surfaces as TimeoutError and a dropped connection as TransportError, never
        // both.
        QCOMPARE(outcome.errorAs<TimeoutError>().has_value(), neverAnswers);
        QCOMPARE(outcome.errorAs<TransportError>().has_value(), !neverAnswers);
        if (!neverAnswers) {
            // A real transport failure carries its own message, not the refusal text used when
            // nothing is sent.
            QVERIFY(outcome.errorAs<TransportError>()->message() != refusalText);
        }
        // With no saved answer to fall back on, the status turns to unavailable for the dashboard
        // section.
        QCOMPARE(offlineReadStatus().value().mode, OfflineReadMode::unavailable);
        QCOMPARE(offlineReadStatus().value().section, std::optional<QString>("لوحة المتابعة"));
        QVERIFY(m_circuit->isOpen());
    }

    // A server answering after the budget: the saved answer comes at the budget, the late answer is saved later.
    void slowServerIsAnsweredFromCacheAndCompletesInBackground()
    {
        const QString path = "/warehouse/dashboard";
        // Dashboard records stay fresh for 15 min, so this 1-minute-old seed is reported as
        // cachedFresh below.
        seed(path, 1min);
        m_server->route("GET", "/api/v1/warehouse/dashboard", answerWith(200, freshBody, lateAnswerMs));
        QElapsedTimer timer;
        timer.start();
        const auto outcome = send("GET", path);
        const qint64 elapsed = timer.elapsed();
        QVERIFY(outcome.ok());
        QVERIFY(isFromCache(*outcome.value));
        QCOMPARE(outcome.value->body, savedBody);
        // Not before the budget; how soon after it depends on the machine's load.
        QVERIFY2(elapsed >= testLimits.fastFallbackBudget.count() - 50, qPrintable(QString::number(elapsed)));
        // Missing the budget counts as a failure and opens the breaker, while the request itself
        // keeps running.
        QVERIFY(m_circuit->isOpen());
        QCOMPARE(offlineReadStatus().value().mode, OfflineReadMode::cachedFresh);

        // The late answer closes the breaker again and then replaces the record. A single request
        // shows the refresh reused the first send and no retry was made.
        QTRY_VERIFY_WITH_TIMEOUT(m_circuit->isClosed(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(cachedOf(path)->body, freshBody, 2000);
        QCOMPARE(m_server->requestCount(), 1);
    }

    // After a sign-out and a quick sign-in as someone else, the first session's late answer stays out of the
    // second session's cache.
    void lateAnswerOfAnEndedSessionIsNotSaved()
    {
        const QString path = "/warehouse/dashboard";
        seed(path, 1min);
        m_server->route("GET", "/api/v1/warehouse/dashboard", answerWith(200, freshBody, lateAnswerMs));
        // writeSettled fires once for each save the store finishes, including a save it drops.
        QSignalSpy writes(m_store.get(), &OfflineCacheStore::writeSettled);
        const auto outcome = send("GET", path);
        QVERIFY(outcome.ok() && isFromCache(*outcome.value));
        // Changing the token changes the session the store works under, while the first session's
        // request is still in flight.
        m_holder->token = QStringLiteral("token-b");
        // The late answer's save is queued when it arrives, and settles (here: dropped) on the cache's thread.
        QTRY_COMPARE_WITH_TIMEOUT(writes.count(), 1, 5000);
        // The late answer still proves reachability and closes the breaker, even though its save
        // is dropped.
        QVERIFY(m_circuit->isClosed());
        // Under token-b the store shows nothing; back under token-a the original seed is intact,
        // so the late answer neither landed under b nor overwrote a.
        QVERIFY(!cachedOf(path));
        m_holder->token = QStringLiteral("token-a");
        QCOMPARE(cachedOf(path)->body, savedBody);
    }

    // A session ends (a new era) while one of its reads is still on the wire: whatever that read ends in, the
    // next user's banner is not told about it.
    void readOfAnEndedSessionPublishesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("seeded");
        QTest::addRow("fresh answer") << 200 << false;
        QTest::addRow("server error, saved answer served") << 503 << true;
        QTest::addRow("server error, nothing saved, passed on") << 503 << false;
    }
    void readOfAnEndedSessionPublishesNothing()
    {
        QFETCH(int, status);
        QFETCH(bool, seeded);
        const QString path = "/warehouse/orders?status=pending";
        if (seeded) {
            seed(path, 20min);
        }
        // The 200 ms header delay keeps the request in flight when the era changes.
        m_server->route("GET", "/api/v1/warehouse/orders", answerWith(status, freshBody, 200));
        // Starts the new era as soon as the server has the request, before any answer is sent.
        connect(m_server.get(), &LoopbackHttpServer::requestReceived, this,
                [] { offlineReadStatus().startNewEra(); });
        QSignalSpy published(&offlineReadStatus(), &OfflineReadStatusNotifier::changed);

        const auto outcome = send("GET", path);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(outcome.ok());
        QCOMPARE(isFromCache(*outcome.value), seeded); // each row took the way its name says
        QCOMPARE(outcome.value->statusCode, seeded ? 200 : status);
        QCOMPARE(published.count(), 1); // the new era's reset, nothing after it
        // After the reset the status stays at its initial mode with no section.
        QCOMPARE(offlineReadStatus().value().mode, OfflineReadMode::initial);
        QVERIFY(!offlineReadStatus().value().section);
        disconnect(m_server.get(), &LoopbackHttpServer::requestReceived, this, nullptr);
    }

    // The budget counts the cache read: a secure store slower than the budget leaves nothing for the network.
    void budgetSpentOnTheCacheReadServesTheSavedAnswer()
    {
        const QString path = "/warehouse/offers";
        // Offers keep a 30-minute freshness window, so this record is fresh.
        seed(path, 1min);
        m_server->route("GET", "*", answerWith(200, freshBody));
        // The token read waits budget + 100 = 600 ms, so reading the cache alone uses up the 500
        // ms budget.
        m_holder->slow = true;
        m_holder->delayMs = int(testLimits.fastFallbackBudget.count()) + 100;
        const auto outcome = send("GET", path);
        QVERIFY(outcome.ok());
        QVERIFY(isFromCache(*outcome.value));
        // Spending the budget opens the breaker although the server never failed.
        QVERIFY(m_circuit->isOpen());
        // Once the token read stops lagging, the request still reaches the server and its answer
        // closes the breaker and refreshes the record.
        m_holder->slow = false;
        QTRY_VERIFY_WITH_TIMEOUT(m_circuit->isClosed(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(cachedOf(path)->body, freshBody, 3000);
    }

    void blockedCircuitSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<bool>("served");
        QTest::addColumn<bool>("probing"); // blocked by a probe of a failed service instead of the open window
        // Writes, excluded paths and uncached reads are refused in both blocking states; only a
        // read with a saved record is answered.
        for (const bool probing : {false, true}) {
            const char* why = probing ? "probing" : "open";
            QTest::addRow("%s: POST confirm", why)
                << QByteArray("POST") << "/warehouse/orders/57/confirm" << false << false << probing;
            QTest::addRow("%s: PATCH team", why)
                << QByteArray("PATCH") << "/team/warehouse/3/status" << false << false << probing;
            QTest::addRow("%s: GET notifications", why)
                << QByteArray("GET") << "/notifications" << false << false << probing;
            QTest::addRow("%s: GET auth me", why) << QByteArray("GET") << "/auth/me" << false << false << probing;
            QTest::addRow("%s: cached read", why)
                << QByteArray("GET") << "/warehouse/orders" << true << true << probing;
            QTest::addRow("%s: read without saved answer", why)
                << QByteArray("GET") << "/warehouse/orders" << false << false << probing;
        }
    }
    // A probe claimed while nothing has failed (the session check at start-up) lets the screens' reads through.
    void probeOfAHealthyServiceBlocksNothing()
    {
        // Claiming a probe on a closed breaker succeeds; the read below still goes out and returns
        // the server's body.
        QVERIFY(m_circuit->tryBeginProbe());
        m_server->route("*", "*", answerWith(200, freshBody));
        const auto outcome = send("GET", QStringLiteral("/warehouse/dashboard"));
        QVERIFY(outcome.ok());
        QVERIFY(!isFromCache(*outcome.value));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void blockedCircuitSendsNothing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, seeded);
        QFETCH(bool, served);
        QFETCH(bool, probing);
        if (seeded) {
            seed(path);
        }
        if (probing) {
            // The test takes the half-open probe itself, so the client finds the probe already
            // claimed.
            makeHalfOpen();
            QVERIFY(m_circuit->tryBeginProbe());
        } else {
            openCircuit();
        }
        m_server->route("*", "*", answerWith(200, freshBody));
        QSignalSpy published(&offlineReadStatus(), &OfflineReadStatusNotifier::changed);
        const auto outcome = send(method, path);
        // No row sends anything to the server.
        QCOMPARE(m_server->requestCount(), 0);
        if (served) {
            QVERIFY(outcome.ok());
            QVERIFY(isFromCache(*outcome.value));
            // Serving from the cache publishes one status change; a refusal publishes none.
            QCOMPARE(published.count(), 1);
        } else {
            const auto refusal = outcome.errorAs<TransportError>();
            QVERIFY(refusal);
            QCOMPARE(refusal->message(), refusalText);
            // The refusal names the request's URL and states that nothing was sent.
            QCOMPARE(refusal->url(), urlOf(path));
            // Nothing went out, so a write refused here may be offered again.
            QVERIFY(!refusal->mayHaveBeenSent());
            QCOMPARE(published.count(), 0);
        }
    }

    void excludedPathsAreNeverCached_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("notifications") << "/notifications";
        QTest::newRow("auth me") << "/auth/me";
        QTest::newRow("app version") << "/mobile/app-version";
    }
    void excludedPathsAreNeverCached()
    {
        QFETCH(QString, path);
        m_server->route("GET", "*", answerWith(200, freshBody));
        QSignalSpy published(&offlineReadStatus(), &OfflineReadStatusNotifier::changed);
        QVERIFY(send("GET", path).ok());
        QVERIFY(!cachedOf(path));
        // Beyond the record lookup, the cache directory stays empty, so no file of any kind was
        // written.
        QVERIFY(filesIn(m_store->directory()).isEmpty());
        // Excluded paths publish no status change either.
        QCOMPARE(published.count(), 0);
    }

    void halfOpenWithNothingSavedLetsOneProbeThrough()
    {
        makeHalfOpen();
        m_server->route("GET", "*", answerWith(200, freshBody, 200));
        // Both tasks are created before either is awaited. The first claims the half-open probe;
        // the second finds it taken.
        auto first = m_client->send(request("GET", "/warehouse/orders"));
        auto second = m_client->send(request("GET", "/warehouse/dashboard"));
        // The second task is awaited first because its refusal needs no network, while the first
        // waits out its 200 ms header delay.
        const auto secondOutcome = runTask(std::move(second));
        const auto firstOutcome = runTask(std::move(first));
        QVERIFY(firstOutcome.ok());
        QCOMPARE(firstOutcome.value->body, freshBody);
        QCOMPARE(secondOutcome.errorAs<TransportError>()->message(), refusalText);
        QCOMPARE(m_server->requestCount(), 1);
        // The probe's success closes the breaker.
        QVERIFY(m_circuit->isClosed());
    }

    void halfOpenWithSavedAnswerRefreshesInBackground()
    {
        const QString path = "/warehouse/products?page=2";
        // A 2-hour-old products record is still within the 24-hour freshness window, so the cached
        // answer is given without waiting.
        seed(path, 2h);
        makeHalfOpen();
        m_server->route("GET", "/api/v1/warehouse/products", answerWith(200, freshBody, 100));
        const auto outcome = send("GET", path);
        QVERIFY(outcome.ok());
        QVERIFY(isFromCache(*outcome.value));
        // Even with a cached answer returned, the background refresh holds the probe until the
        // server answers.
        QVERIFY(m_circuit->hasProbe());
        QTRY_VERIFY_WITH_TIMEOUT(m_circuit->isClosed(), 3000);
        QCOMPARE(m_server->requestCount(), 1);
        const RecordedRequest& seen = m_server->requests().first();
        // The refresh sends the original target with its query and bearer token.
        QCOMPARE(seen.target, QByteArray("/api/v1/warehouse/products?page=2"));
        QCOMPARE(seen.header("authorization"), QByteArray("Bearer token-a"));
        QTRY_COMPARE_WITH_TIMEOUT(cachedOf(path)->body, freshBody, 2000);
    }

    void failedProbeReopensTheCircuit()
    {
        makeHalfOpen();
        m_server->route("GET", "*", ScriptedAnswer::closeWithoutAnswer());
        QVERIFY(!send("GET", "/warehouse/orders").ok());
        QVERIFY(m_circuit->isOpen());
        // A failed probe reopens the breaker and releases the probe.
        QVERIFY(!m_circuit->hasProbe());
    }

    void successfulWriteInvalidatesStaleAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("invalidates");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("422") << 422 << false;
        QTest::newRow("500") << 500 << false;
    }
    void successfulWriteInvalidatesStaleAnswers()
    {
        QFETCH(int, status);
        QFETCH(bool, invalidates);
        seed("/warehouse/orders?page=1");
        seed("/warehouse/orders/57");
        seed("/warehouse/orders/58");
        seed("/warehouse/finance/statement");
        // Every POST gets the row's status with an empty JSON body.
        m_server->route("POST", "*", answerWith(status, "{}"));
        const auto outcome = send("POST", "/warehouse/orders/57/confirm");
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->statusCode, status);
        QVERIFY(m_circuit->isClosed());
        // Only a 2xx answer to the confirm write deletes records. It removes the orders list,
        // order 57 and the finance statement, while order 58 survives every row. A 422 or 500
        // closes the breaker yet deletes nothing.
        QCOMPARE(bool(cachedOf("/warehouse/orders?page=1")), !invalidates);
        QCOMPARE(bool(cachedOf("/warehouse/orders/57")), !invalidates);
        QCOMPARE(bool(cachedOf("/warehouse/finance/statement")), !invalidates);
        QVERIFY(cachedOf("/warehouse/orders/58"));
    }

    void failedWriteOpensTheCircuit()
    {
        seed("/warehouse/orders");
        m_server->route("POST", "*", ScriptedAnswer::closeWithoutAnswer());
        const auto outcome = send("POST", "/warehouse/orders/57/confirm");
        // The POST's failure is raised as a real transport error, not the refusal text.
        QVERIFY(outcome.errorAs<TransportError>());
        QVERIFY(outcome.errorAs<TransportError>()->message() != refusalText);
        QVERIFY(m_circuit->isOpen());
        // The failed write opens the breaker but deletes no record.
        QVERIFY(cachedOf("/warehouse/orders"));
    }

    void writeInHalfOpenIsTheProbe()
    {
        makeHalfOpen();
        m_server->route("POST", "*", answerWith(200, "{}", 200));
        // In half-open the write itself claims the probe, so a read sent meanwhile is refused.
        auto write = m_client->send(request("POST", "/warehouse/offers/2/toggle"));
        QVERIFY(m_circuit->hasProbe());
        QCOMPARE(send("GET", "/warehouse/offers").errorAs<TransportError>()->message(), refusalText);
        QVERIFY(runTask(std::move(write)).ok());
        QVERIFY(m_circuit->isClosed());
        QCOMPARE(m_server->requestCount(), 1);
    }

    // The probe of a client that goes away unanswered must not block every later request of the process.
    void destroyedClientReleasesItsProbe_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("seeded");
        QTest::newRow("read as probe") << QByteArray("GET") << false;
        QTest::newRow("background refresh as probe") << QByteArray("GET") << true;
        QTest::newRow("write as probe") << QByteArray("POST") << false;
    }
    void destroyedClientReleasesItsProbe()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, seeded);
        const QString path = "/warehouse/returns/4";
        if (seeded) {
            seed(path);
        }
        makeHalfOpen();
        // The server never answers, so the probe stays held until the client is destroyed.
        m_server->route("*", "*", ScriptedAnswer::neverAnswer());
        auto pending = m_client->send(request(method, path));
        // Waits until the request has actually reached the server before checking that the probe
        // is held.
        QTRY_COMPARE(m_server->requestCount(), 1);
        QVERIFY(m_circuit->hasProbe());
        // Destroys the client while its request is still unanswered.
        m_client.reset();
        const auto outcome = runTask(std::move(pending));
        // A seeded record still answers the pending task; without one it fails.
        QCOMPARE(outcome.ok(), seeded);
        // Destruction releases the probe without reopening the breaker, so the next request can
        // probe.
        QTRY_VERIFY(!m_circuit->hasProbe());
        QVERIFY(m_circuit->isHalfOpen());
    }

    void clientsShareTheProcessWideCircuit()
    {
        // The singleton is reset and given the test clock first, and restored afterwards, so
        // earlier or later tests see no state from this one.
        ServerCircuitBreaker& shared = ServerCircuitBreaker::instance();
        shared.reset();
        shared.setClock(m_clock);
        // Clients built without a breaker use the process-wide instance.
        OfflineReadClient first(m_store);
        OfflineReadClient second(m_store);
        m_server->route("GET", "*", ScriptedAnswer::closeWithoutAnswer());
        QVERIFY(!runTask(first.send(request("GET", "/warehouse/dashboard"))).ok());
        QVERIFY(shared.isOpen());
        const int seen = m_server->requestCount(); // the transport may retry a dropped connection once
        // The second client's POST is refused because of the first client's failure and sends
        // nothing.
        const auto refused = runTask(second.send(request("POST", "/warehouse/products")));
        QCOMPARE(refused.errorAs<TransportError>()->message(), refusalText);
        QCOMPARE(m_server->requestCount(), seen);
        shared.reset();
        shared.setClock(Clock::system());
    }
};

QTEST_GUILESS_MAIN(TestOfflineReadClient)
#include "tst_OfflineReadClient.moc"
