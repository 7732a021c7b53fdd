/*
 * Exercises the location gate service against a loopback HTTP server, a fake secure store, a fake
 * geolocation source, a manual clock and one shared circuit breaker. Each test builds a service
 * through makeService, scripts the server's answer on the status path, then runs check, refresh,
 * submit or checkPermission and inspects the outcome, the recorded requests, the stored gate
 * record and the breaker state. init rebuilds the server, store, geolocation and clock before
 * every test, but keeps the single breaker, only resetting it and pointing it at the new clock.
 * The token source rereads m_token on every call and can fire a one-shot hook that changes the
 * session while a request is running.
 */
#include "LocationAnswers.h"
#include "core/IsoTime.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/LocationGateRecord.h"
#include "service/LocationService.h"
#include "service/LocationServiceError.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QTest>

#include <limits>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Registers the permission enum so QTest::addColumn and QFETCH can carry it through the
// permissionStates rows.
Q_DECLARE_METATYPE(talvo::LocationPermission)

namespace {

// statusRequests compares this against each request's path rather than its full target, so GETs
// carrying a query string still count.
const QByteArray statusPath = locationStatusPath;

// Every test's manual clock starts here; verifiedAnswerIsRecordedInOrder expects exactly this text
// as the stored saved_at.
const QString now = QStringLiteral("2026-03-10T12:00:00.000Z");

} // namespace

class TestLocationService : public QObject
{
    Q_OBJECT

private:
    // The default organization id 5 matches the id storeRecord writes, so a stored record belongs
    // to the session unless a row changes its id.
    std::shared_ptr<LocationService> makeService(std::optional<qint64> organizationId = 5)
    {
        LocationServiceConfig config;
        // Requests go under /api/v1 on the loopback server, which is why the recorded targets
        // begin with that prefix.
        config.baseUrl = m_server->url(QStringLiteral("/api/v1")).toString();
        // A copy: QCoro moves what co_return names.
        config.tokenSource = [this]() -> QCoro::Task<std::optional<QString>> {
            // The token is taken before the hook runs, so this read still returns the old session
            // and the hook's change is seen only from the next read.
            std::optional<QString> token = m_token;
            // The countdown makes the hook fire after the m_readsBeforeHook-th read: with 1 after
            // the first read, with 2 after the second; exchange empties the hook before calling
            // it, so it fires once.
            if (m_afterTokenRead && --m_readsBeforeHook <= 0) {
                std::exchange(m_afterTokenRead, {})();
            }
            co_return token;
        };
        config.secureStore = m_secure;
        config.sessionOrganizationId = organizationId;
        config.geolocation = m_geolocation;
        config.clock = m_clock;
        // The service gets a plain pointer; the breaker is owned by the test object and outlives
        // every service built here.
        config.circuit = m_circuit.get();
        return LocationService::create(config);
    }

    // A record as the program writes it, then changed by the row.
    void storeRecord(qint64 savedSecondsAgo, const QString& token = QStringLiteral("tok-A"), int schema = 1,
                     const ordered_json& id = 5, const ordered_json& verified = true)
    {
        LocationStatus status;
        status.organizationType = QStringLiteral("warehouse");
        status.organizationId = 5;
        status.organizationName = QStringLiteral("مذخر النور");
        status.verified = true;
        // saved_at is the clock's time minus savedSecondsAgo, so a negative value puts it in the
        // future; 60 gives one minute ago.
        const QString text =
            LocationGateRecord::encode(status, token, m_clock->now() - std::chrono::seconds(savedSecondsAgo));
        // Parsed back so a row can overwrite schema_version, organization_id and verified with any
        // JSON value, text included; ordered_json keeps the encoder's key order when dumped again.
        ordered_json record = ordered_json::parse(text.toStdString());
        record["schema_version"] = schema;
        record["organization_id"] = id;
        record["verified"] = verified;
        m_secure->set(LocationGateRecord::key, QString::fromStdString(record.dump()));
    }

    int statusRequests() const
    {
        int count = 0;
        for (const RecordedRequest& request : m_server->requests()) {
            // The comparison adds 1 for each match; retries of the same GET each count, which
            // recordValidity relies on with its ">= 1".
            count += request.path() == statusPath;
        }
        return count;
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::shared_ptr<FakeSecureStore> m_secure;
    std::shared_ptr<FakeGeolocation> m_geolocation;
    std::shared_ptr<ManualClock> m_clock;
    // Created once with the test object and never in init, so the breaker persists across tests
    // and init must reset it.
    std::unique_ptr<ServerCircuitBreaker> m_circuit = std::make_unique<ServerCircuitBreaker>();
    // An empty optional stands for a signed-out session; withoutTokenNothingIsSent uses that.
    std::optional<QString> m_token;
    // Runs once, right after the next read of the token: the session changes while a request is on its way.
    std::function<void()> m_afterTokenRead;
    // The token read after which m_afterTokenRead runs, counted from 1.
    int m_readsBeforeHook = 1;

private slots:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_secure = std::make_shared<FakeSecureStore>();
        m_geolocation = std::make_shared<FakeGeolocation>();
        // The clock is built from the fixed instant, so ages in storeRecord and the advances below
        // are measured from a known point.
        m_clock = std::make_shared<ManualClock>(*parseIsoTime(now));
        // One breaker for the whole program, as in the application: work of an earlier test may still consult it.
        m_circuit->setClock(m_clock);
        // Without this reset a breaker opened by an earlier test would block or change the
        // requests of the next one.
        m_circuit->reset();
        m_token = QStringLiteral("tok-A");
        // Clearing the hook and its countdown keeps one test's session change from leaking into
        // the next.
        m_afterTokenRead = {};
        m_readsBeforeHook = 1;
    }

    void recordValidity_data()
    {
        QTest::addColumn<qint64>("savedAgo");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("schema");
        // id and verified are JSON text, parsed in recordValidity, so a row can give a number, a
        // string or a boolean.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("verified");
        QTest::addColumn<bool>("valid");
        const QString me = QStringLiteral("tok-A");
        // Seconds in a day; seven of them, 604800 s, is the age limit the rows probe on both
        // sides.
        const qint64 day = 86400;
        QTest::newRow("saved an hour ago") << qint64(3600) << me << 1 << "5" << "true" << true;
        QTest::newRow("6 d 23 h") << 6 * day + 23 * 3600 << me << 1 << "5" << "true" << true;
        // Exactly 604800 s is still accepted while the next row, one second older, is refused: the
        // limit is inclusive.
        QTest::newRow("exactly 7 d") << 7 * day << me << 1 << "5" << "true" << true;
        // A numeric string id passes, while the last row shows that verified given as a string
        // fails.
        QTest::newRow("id as a text") << qint64(60) << me << 1 << "\"5\"" << "true" << true;
        QTest::newRow("7 d + 1 s") << 7 * day + 1 << me << 1 << "5" << "true" << false;
        // saved_at one minute after the clock's time; a record from the future is refused.
        QTest::newRow("saved in the future") << qint64(-60) << me << 1 << "5" << "true" << false;
        QTest::newRow("another token") << qint64(60) << QStringLiteral("tok-OLD") << 1 << "5" << "true" << false;
        QTest::newRow("schema 2") << qint64(60) << me << 2 << "5" << "true" << false;
        // Id 0 is refused even though the session id is 5 and 0 is a number.
        QTest::newRow("id 0") << qint64(60) << me << 1 << "0" << "true" << false;
        QTest::newRow("another organization") << qint64(60) << me << 1 << "6" << "true" << false;
        QTest::newRow("not verified") << qint64(60) << me << 1 << "5" << "false" << false;
        QTest::newRow("verified as a text") << qint64(60) << me << 1 << "5" << "\"true\"" << false;
    }
    void recordValidity()
    {
        QFETCH(qint64, savedAgo);
        QFETCH(QString, token);
        QFETCH(int, schema);
        QFETCH(QString, id);
        QFETCH(QString, verified);
        QFETCH(bool, valid);
        // The row's id and verified texts become JSON values here before storeRecord writes them
        // over the encoded record.
        storeRecord(savedAgo, token, schema, ordered_json::parse(id.toStdString()),
                    ordered_json::parse(verified.toStdString()));
        // The service is down: only a valid record can answer.
        m_server->route("GET", statusPath, ScriptedAnswer::closeWithoutAnswer());
        auto service = makeService();
        // runTask drives the coroutine to completion and wraps either its value or its error.
        const auto outcome = runTask(service->check());
        if (valid) {
            QVERIFY(outcome.ok());
            QVERIFY(service->fromLocalRecord());
            QCOMPARE(outcome.value->organizationId, 5);
            QCOMPARE(outcome.value->organizationName, QStringLiteral("مذخر النور"));
            // A valid record answers the check with no request at all, even though the route would
            // fail.
            QCOMPARE(statusRequests(), 0);
            QVERIFY(m_secure->contains(LocationGateRecord::key));
        } else {
            const auto error = outcome.errorAs<LocationServiceError>();
            QVERIFY(error);
            // Status 0 marks a failure with no HTTP answer, as opposed to an error answer carrying
            // its own status.
            QCOMPARE(error->status(), 0);
            QCOMPARE(error->message(), LocationService::checkFailedMessage);
            QVERIFY(!service->fromLocalRecord());
            QVERIFY(statusRequests() >= 1); // the network layer retries a GET whose connection closed
            // An invalid record is removed even when the service could not be reached to replace
            // it.
            QVERIFY(!m_secure->contains(LocationGateRecord::key));
            // The closed connection counted as a failure and opened the breaker that init reset.
            QVERIFY(m_circuit->isOpen());
        }
    }

    void unreadableRecordIsDeleted()
    {
        // Valid JSON but an array, not an object, so it cannot be read as a gate record.
        m_secure->set(LocationGateRecord::key, QStringLiteral("[1,2]"));
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto service = makeService();
        QVERIFY(runTask(service->check()).ok());
        QVERIFY(!service->fromLocalRecord());
        // The first three store operations show the unreadable record removed before the fresh
        // answer is written, not merely overwritten.
        QCOMPARE(m_secure->log().mid(0, 3), (QStringList{"read " + LocationGateRecord::key,
                                                         "remove " + LocationGateRecord::key,
                                                         "write " + LocationGateRecord::key}));
    }

    void verifiedAnswerIsRecordedInOrder()
    {
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto service = makeService();
        const auto outcome = runTask(service->check());
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->verified);
        const RecordedRequest& request = m_server->requests().at(0);
        // check sends the organization type as a query parameter on the status path.
        QCOMPARE(request.target, QByteArray("/api/v1/organization/location?organization_type=warehouse"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-A"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // The exact stored text fixes key order and formats: verified_at comes from the server's
        // answer, saved_at from the manual clock.
        QCOMPARE(*m_secure->value(LocationGateRecord::key),
                 QStringLiteral(R"({"schema_version":1,"token":"tok-A","organization_type":"warehouse",)"
                                R"("organization_id":5,"organization_name":"مذخر النور","verified":true,)"
                                R"("verified_at":"2026-03-01T09:20:00.000Z","saved_at":"2026-03-10T12:00:00.000Z"})"));
        // A week later the record has run out and the service is asked again.
        m_clock->advance(std::chrono::days(7) + 1s);
        // Advanced one second past the seven-day limit, the record is no longer valid, so this
        // check makes the second status request.
        QVERIFY(runTask(service->check()).ok());
        QCOMPARE(statusRequests(), 2);
    }

    void answersThatDeleteTheRecord_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("validation error")
            << 422 << QByteArray(R"({"message":"عام","errors":{"organization_type":["نوع المنشأة غير مدعوم."]}})")
            << QStringLiteral("نوع المنشأة غير مدعوم.");
        QTest::newRow("message only") << 403 << QByteArray(R"({"message":"لا يرتبط حسابك بمذخر."})")
                                      << QStringLiteral("لا يرتبط حسابك بمذخر.");
        // No message in the body falls back to a generic failure message while keeping status 500.
        QTest::newRow("no message") << 500 << QByteArray("{}") << QStringLiteral("تعذر تنفيذ العملية.");
        // A 200 whose body is not JSON is still a failure, with a read-failure message.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("تعذر قراءة استجابة الخادم.");
        // An answer for organization 6 in a session for 5 is refused with the mismatch message;
        // the test expects status 403 for it.
        QTest::newRow("another organization") << 200 << locationStatusAnswer(6) << LocationService::mismatchMessage;
    }
    void answersThatDeleteTheRecord()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Saved for another token: the check asks the service, whose answer decides.
        storeRecord(60, QStringLiteral("tok-OLD"));
        m_server->route("GET", statusPath, ScriptedAnswer::json(status, body));
        auto service = makeService();
        const auto error = runTask(service->check()).errorAs<LocationServiceError>();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        // A mismatch is reported as 403 even though the server answered 200.
        QCOMPARE(error->status(), message == LocationService::mismatchMessage ? 403 : status);
        QVERIFY(!m_secure->contains(LocationGateRecord::key));
        // An HTTP answer, whatever it says, shows that the service is reachable.
        QVERIFY(m_circuit->isClosed());
    }

    void answerForAnEndedSessionLeavesNoRecord_data()
    {
        // Empty: signed out.
        QTest::addColumn<QString>("tokenMeanwhile");
        // The token read the session ends after: the request's own, or the one just before the record is saved.
        QTest::addColumn<int>("afterRead");
        // With afterRead 1 the token changes right after the request's own read, so the request
        // still carries tok-A; with 2 it changes at the next read, just before the record would be
        // saved.
        QTest::newRow("signed out while asking") << QString() << 1;
        QTest::newRow("another sign-in while asking") << QStringLiteral("tok-B") << 1;
        QTest::newRow("signed out while saving") << QString() << 2;
        QTest::newRow("another sign-in while saving") << QStringLiteral("tok-B") << 2;
    }
    void answerForAnEndedSessionLeavesNoRecord()
    {
        QFETCH(QString, tokenMeanwhile);
        QFETCH(int, afterRead);
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto service = makeService();
        m_readsBeforeHook = afterRead;
        m_afterTokenRead = [this, tokenMeanwhile] {
            // An empty row value becomes an empty optional, meaning signed out.
            m_token = tokenMeanwhile.isEmpty() ? std::nullopt : std::optional(tokenMeanwhile);
        };
        const auto outcome = runTask(service->check());
        QVERIFY(outcome.ok());
        // Every row sends the old token, proving the change happened after the request was built.
        QCOMPARE(m_server->requests().at(0).header("Authorization"), QByteArray("Bearer tok-A"));
        // The answer is still returned, but a status obtained for a session that has since ended
        // is never stored.
        QVERIFY(!m_secure->contains(LocationGateRecord::key));
    }

    void unverifiedAnswerLeavesNoRecord()
    {
        // The record was saved for another token, so the check must ask the service instead of
        // answering from it.
        storeRecord(60, QStringLiteral("tok-OLD"));
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false)));
        auto service = makeService();
        const auto outcome = runTask(service->check());
        QVERIFY(outcome.ok());
        // An unverified status is a successful answer, yet it removes the old record and writes
        // none.
        QVERIFY(!outcome.value->verified);
        QVERIFY(!m_secure->contains(LocationGateRecord::key));
    }

    void withoutTokenNothingIsSent()
    {
        m_token.reset();
        // This record matches tok-A, but with no token it must not be used to answer.
        storeRecord(60);
        auto service = makeService();
        for (const auto& error : {runTask(service->check()).errorAs<LocationServiceError>(),
                                  runTask(service->submit(FakeGeolocation::goodFix())).errorAs<LocationServiceError>()}) {
            QVERIFY(error);
            QCOMPARE(error->status(), 401);
            QCOMPARE(error->message(), QStringLiteral("انتهت جلسة الدخول. سجّل الدخول من جديد."));
        }
        QCOMPARE(m_server->requestCount(), 0);
    }

    void submitBodyInItsOrder()
    {
        m_server->route("POST", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto service = makeService();
        // The fix's accuracy is 100.0, which the expected body shows serialized with its decimal
        // part.
        const auto outcome = runTask(service->submit(FakeGeolocation::goodFix(100.0)));
        QVERIFY(outcome.ok());
        const RecordedRequest& request = m_server->requests().at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/v1/organization/location"));
        QVERIFY(request.header("Content-Type").startsWith("application/json"));
        // The exact text fixes key order and number formats of the submitted reading.
        QCOMPARE(request.body,
                 QByteArray(R"({"organization_type":"warehouse","latitude":33.3152,"longitude":44.4219,)"
                            R"("accuracy_meters":100.0,"location_accuracy_status":"precise","source":"gps",)"
                            R"("captured_at":"2026-03-01T09:15:02.114Z","is_mocked":false})"));
        const ordered_json body = ordered_json::parse(request.body.toStdString());
        // Type checks guard against numbers or booleans being sent as strings even if the text
        // comparison is changed.
        QVERIFY(body["latitude"].is_number_float());
        QVERIFY(body["accuracy_meters"].is_number());
        QVERIFY(body["is_mocked"].is_boolean());
        // A successful submit whose answer is verified also stores a gate record.
        QVERIFY(m_secure->contains(LocationGateRecord::key));
    }

    // Whatever the source let through, the service never receives a reading that is not a place and a moment.
    void submitRefusesAnImpossibleReading_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<QString>("time");
        const QString time = QStringLiteral("2026-03-01T09:15:02.114Z");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("latitude NaN") << nan << 44.4219 << 8.0 << time;
        // Latitude above 90 is refused.
        QTest::newRow("latitude 99.98") << 99.9833 << 44.4219 << 8.0 << time;
        // Longitude below -180 is refused; the next row refuses an infinite one.
        QTest::newRow("longitude -180.5") << 33.3152 << -180.5 << 8.0 << time;
        QTest::newRow("longitude infinite") << 33.3152 << inf << 8.0 << time;
        QTest::newRow("accuracy NaN") << 33.3152 << 44.4219 << nan << time;
        // Zero accuracy is refused, so an accuracy must be a positive finite number.
        QTest::newRow("accuracy 0") << 33.3152 << 44.4219 << 0.0 << time;
        // Readings dated in 1999 and in 2100 are both refused as impossible times.
        QTest::newRow("year 1999") << 33.3152 << 44.4219 << 8.0 << QStringLiteral("1999-12-31T23:59:59.000Z");
        QTest::newRow("year 2100") << 33.3152 << 44.4219 << 8.0 << QStringLiteral("2100-01-01T00:00:00.000Z");
    }
    void submitRefusesAnImpossibleReading()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, accuracy);
        QFETCH(QString, time);
        m_server->route("POST", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        PositionFix reading = FakeGeolocation::goodFix(accuracy);
        reading.latitude = latitude;
        reading.longitude = longitude;
        // Only the field under test is changed from a reading that otherwise passes.
        reading.time = *parseIsoTime(time);
        auto service = makeService();
        const auto error = runTask(service->submit(reading)).errorAs<LocationServiceError>();
        QVERIFY(error);
        QCOMPARE(error->message(), LocationService::invalidReadingMessage);
        // Refusal happens before sending, so the server sees no request.
        QVERIFY(m_server->requests().isEmpty());
    }

    void submitWithoutAnswerOpensTheCircuit()
    {
        m_server->route("POST", statusPath, ScriptedAnswer::closeWithoutAnswer());
        auto service = makeService();
        // A POST whose connection closes without an answer fails with the submit message and
        // status 0, and opens the breaker.
        const auto error = runTask(service->submit(FakeGeolocation::goodFix())).errorAs<LocationServiceError>();
        QVERIFY(error);
        QCOMPARE(error->message(), LocationService::submitFailedMessage);
        QCOMPARE(error->status(), 0);
        QVERIFY(m_circuit->isOpen());
    }

    void blockedCircuit()
    {
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        // One recorded failure is enough to open the breaker, so the route is never reached.
        m_circuit->recordFailure();
        auto service = makeService();
        // Without a record: refused at once, nothing sent.
        const auto error = runTask(service->check()).errorAs<LocationServiceError>();
        QVERIFY(error);
        // With the breaker open and no record, the check fails at once with its own message.
        QCOMPARE(error->message(), LocationService::unreachableWithoutRecordMessage);
        QCOMPARE(error->status(), 0);
        // With a record: answered from it, and its refresh does not ask a service that has just failed.
        storeRecord(60);
        QVERIFY(runTask(service->check()).ok());
        QVERIFY(service->fromLocalRecord());
        // refresh succeeds with an empty value, meaning it chose not to ask while the breaker is
        // open.
        const auto refreshed = runTask(service->refresh());
        QVERIFY(refreshed.ok());
        QVERIFY(!refreshed.value->has_value());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void halfOpenCheckIsTheProbe()
    {
        ScriptedAnswer slow = ScriptedAnswer::json(200, locationStatusAnswer());
        // The 150 ms delay keeps the request in flight long enough to observe the breaker while it
        // runs.
        slow.delayBeforeHeadersMs = 150;
        m_server->route("GET", statusPath, slow);
        m_circuit->recordFailure();
        // Thirty-one seconds after the failure the breaker has moved to half-open.
        m_clock->advance(31s);
        QVERIFY(m_circuit->isHalfOpen());
        auto service = makeService();
        // captureOutcome starts the check without waiting, so the breaker can be inspected
        // mid-request.
        auto pending = captureOutcome(service->check());
        QTRY_COMPARE(statusRequests(), 1);
        // The check took the single probe slot, and the breaker blocks other requests while that
        // probe is out.
        QVERIFY(m_circuit->hasProbe());
        QVERIFY(m_circuit->isBlocked());
        QVERIFY(QCoro::waitFor(std::move(pending)).ok());
        // The probe's answer closes the breaker.
        QVERIFY(m_circuit->isClosed());
    }

    void refreshWaitsForTheProbeInFlight_data()
    {
        QTest::addColumn<bool>("probeSucceeds");
        QTest::newRow("the probe reaches the service: ask") << true;
        QTest::newRow("the probe fails: give up") << false;
    }
    void refreshWaitsForTheProbeInFlight()
    {
        QFETCH(bool, probeSucceeds);
        // The answer is unverified, so a refresh that does ask removes the record.
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false)));
        storeRecord(60);
        auto service = makeService();
        // Answered from the fresh record, with no request.
        QVERIFY(runTask(service->check()).ok());
        // The test holds the probe slot itself, as another request would.
        QVERIFY(m_circuit->tryBeginProbe()); // another request is testing the service
        auto pending = captureOutcome(service->refresh());
        // After 100 ms nothing was sent: refresh waits while another probe is in flight.
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), 0);
        if (probeSucceeds) {
            // Ending the probe releases the waiting refresh; success lets it ask, failure makes it
            // give up with an empty value.
            m_circuit->recordSuccess();
        } else {
            m_circuit->recordFailure();
        }
        const auto outcome = QCoro::waitFor(std::move(pending));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->has_value(), probeSucceeds);
        QCOMPARE(m_server->requestCount(), probeSucceeds ? 1 : 0);
        if (probeSucceeds) {
            QVERIFY(!(*outcome.value)->verified);
            QVERIFY(!m_secure->contains(LocationGateRecord::key));
        }
        // Refresh leaves no probe held after either ending.
        QVERIFY(!m_circuit->hasProbe());
    }

    void refreshOutcomes_data()
    {
        // The kind indexes the answers array below.
        QTest::addColumn<int>("kind"); // 0 no answer, 1 error answer, 2 verified
        QTest::newRow("unreachable: nothing, circuit open") << 0;
        QTest::newRow("error answer: raised") << 1;
        QTest::newRow("verified: the status") << 2;
    }
    void refreshOutcomes()
    {
        QFETCH(int, kind);
        const ScriptedAnswer answers[] = {ScriptedAnswer::closeWithoutAnswer(),
                                          ScriptedAnswer::json(401, R"({"message":"انتهت الجلسة."})"),
                                          ScriptedAnswer::json(200, locationStatusAnswer())};
        m_server->route("GET", statusPath, answers[kind]);
        storeRecord(60);
        auto service = makeService();
        const auto outcome = runTask(service->refresh());
        // Unlike blockedCircuit, a closed breaker lets refresh ask even while a valid record
        // exists.
        QCOMPARE(m_server->requestCount() > 0, true);
        QVERIFY(!m_circuit->hasProbe());
        // Only the unanswered request opens the breaker; an error answer still proves the service
        // reachable.
        QCOMPARE(m_circuit->isOpen(), kind == 0);
        if (kind == 1) {
            const auto error = outcome.errorAs<LocationServiceError>();
            QVERIFY(error);
            QCOMPARE(error->status(), 401);
            QCOMPARE(error->message(), QStringLiteral("انتهت الجلسة."));
            // An error answer removes the record; otherwise it stays, even when the service could
            // not be reached.
            QVERIFY(!m_secure->contains(LocationGateRecord::key));
        } else {
            QVERIFY(outcome.ok());
            // An unreachable service gives an empty value instead of an error; a verified answer
            // gives the status.
            QCOMPARE(outcome.value->has_value(), kind == 2);
            QVERIFY(m_secure->contains(LocationGateRecord::key));
        }
    }

    void permissionStates_data()
    {
        QTest::addColumn<talvo::LocationPermission>("permission");
        QTest::addColumn<talvo::LocationPermission>("afterRequest");
        QTest::addColumn<bool>("approximate");
        // Whether checkPermission may ask the user; calls is the fake's expected log of
        // geolocation calls in order.
        QTest::addColumn<bool>("request");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("needsSettings");
        QTest::addColumn<QStringList>("calls");
        using P = LocationPermission;
        const QString required = QStringLiteral("صلاحية الموقع مطلوبة");
        const QString stopped = QStringLiteral("صلاحية الموقع متوقفة");
        const QString precise = QStringLiteral("الموقع الدقيق مطلوب");
        QTest::newRow("while in use") << P::whileInUse << P::whileInUse << false << false << true << QString() << false
                                      << QStringList{"check", "approximate"};
        QTest::newRow("always") << P::always << P::always << false << false << true << QString() << false
                                << QStringList{"check", "approximate"};
        // A granted permission that only allows approximate location fails with the
        // precise-location title and points to settings.
        QTest::newRow("approximate only") << P::whileInUse << P::whileInUse << true << false << false << precise
                                          << true << QStringList{"check", "approximate"};
        // Denied without permission to ask: no request is made, even though one would be granted.
        QTest::newRow("denied, not asked") << P::denied << P::whileInUse << false << false << false << required
                                           << false << QStringList{"check"};
        QTest::newRow("denied, asked, granted") << P::denied << P::whileInUse << false << true << true << QString()
                                                << false << QStringList{"check", "request", "approximate"};
        QTest::newRow("denied, asked, still denied") << P::denied << P::denied << false << true << false << required
                                                     << false << QStringList{"check", "request"};
        // Denied for ever is not asked again even when asking is allowed; only settings can change
        // it.
        QTest::newRow("denied for ever") << P::deniedForever << P::whileInUse << false << true << false << stopped
                                         << true << QStringList{"check"};
        // An undeterminable permission is treated like a missing one and not asked for in this
        // row.
        QTest::newRow("cannot tell") << P::unableToDetermine << P::unableToDetermine << false << false << false
                                     << required << false << QStringList{"check"};
    }
    void permissionStates()
    {
        QFETCH(talvo::LocationPermission, permission);
        QFETCH(talvo::LocationPermission, afterRequest);
        QFETCH(bool, approximate);
        QFETCH(bool, request);
        QFETCH(bool, ok);
        QFETCH(QString, title);
        QFETCH(bool, needsSettings);
        QFETCH(QStringList, calls);
        m_geolocation->permission = permission;
        m_geolocation->permissionAfterRequest = afterRequest;
        m_geolocation->approximateOnly = approximate;
        auto service = makeService();
        const auto outcome = runTask(service->checkPermission(request));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->ok, ok);
        QCOMPARE(outcome.value->title, title);
        QCOMPARE(outcome.value->needsSettings, needsSettings);
        // Every result carries a message exactly when it is not ok.
        QCOMPARE(outcome.value->message.isEmpty(), ok);
        QCOMPARE(m_geolocation->calls, calls);
    }
};

// Runs the tests with a non-GUI application whose event loop drives the network, timers and
// coroutines.
QTEST_GUILESS_MAIN(TestLocationService)
#include "tst_LocationService.moc"
