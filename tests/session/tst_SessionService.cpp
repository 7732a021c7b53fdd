/*
 * Unit-tests SessionService against a LoopbackHttpServer with scripted answers, a FakeSecureStore,
 * a ManualClock and a ServerCircuitBreaker driven by that clock. init rebuilds all of these before
 * each test. makeService wires a SessionStore, whose purge callback records tokens in m_purged, to
 * a service on the server's URL. storeSession seeds a token and a snapshot of a chosen age by
 * moving the clock back while saving. Tests then check the requests the server recorded, which
 * session keys remain (nothingStored), which tokens were purged and the circuit's state, grouped
 * by restoreAtStart, revalidateInBackground, signIn and signOut.
 */
#include "core/Clock.h"
#include "core/IsoTime.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/ApiException.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/SessionAnswers.h"
#include "support/TaskOutcome.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;
using State = SessionRevalidationState;

// Allows SessionRevalidationState as a QTest data column in revalidation_data.
Q_DECLARE_METATYPE(talvo::SessionRevalidationState)

namespace {

// A fixed instant for the manual clock, so stored timestamps such as formatIsoUtc(start) can be
// compared exactly.
const UtcTime start = UtcTime(std::chrono::sys_days(std::chrono::March / 8 / 2025) + 12h);
const QByteArray mePath = "/api/v1/auth/me";
const QByteArray loginPath = "/api/v1/auth/login";
const QByteArray logoutPath = "/api/v1/auth/logout";
// Matches the "Bearer tok-A" headers the tests expect on requests.
const QString tokenA = QStringLiteral("tok-A");

// A status, or -1 for a connection closed without any answer.
ScriptedAnswer answerWith(int status, const QByteArray& body = R"({"message":"x"})")
{
    // For example, answerWith(-1) closes the connection silently, and answerWith(500) answers with
    // a JSON message body.
    return status < 0 ? ScriptedAnswer::closeWithoutAnswer() : ScriptedAnswer::json(status, body);
}

// The five session keys nothingStored checks. A key missing from this list would escape the
// cleared checks.
const QStringList sessionKeys{SessionStore::tokenKey, SessionStore::snapshotKey, SessionStore::snapshotSavedAtKey,
                              SessionStore::accessContextStoreKey, SessionStore::verifiedLocationKey};

} // namespace

class TestSessionService : public QObject
{
    Q_OBJECT

private:
    QCoro::Task<void> purge(QString token)
    {
        m_purged.append(token);
        co_return;
    }

    // Depends on init having created the server, secure store, clock and circuit. The circuit is
    // passed as a raw pointer that the test keeps owning.
    void makeService()
    {
        m_store = std::make_shared<SessionStore>(m_secure, m_clock,
                                                 [this](QString token) { return purge(std::move(token)); });
        m_service = std::make_unique<SessionService>(m_server->url(QStringLiteral("/api/v1")).toString(), m_store,
                                                     m_circuit.get());
    }

    // A token with a snapshot saved `age` ago (older than 7 days: no longer usable at start-up).
    void storeSession(const QString& token, std::chrono::microseconds age = 1h)
    {
        // Saving with the clock moved back stamps the snapshot `age` before start. For example, 8
        // * 24h leaves a snapshot 8 days old at start, too old for restore to accept.
        m_clock->set(start - age);
        QVERIFY(runTask(m_store->saveSnapshot(sessionAnswer("من اللقطة"), token)).ok());
        m_clock->set(start);
        // The token and the verified location are written directly, as a previous run would have
        // left them.
        m_secure->set(SessionStore::tokenKey, token);
        m_secure->set(SessionStore::verifiedLocationKey, QStringLiteral("{}"));
        // Clearing the log keeps seeding operations out of tests that inspect what the service
        // itself touched.
        m_secure->clearLog();
    }

    bool nothingStored() const
    {
        for (const QString& key : sessionKeys) {
            if (m_secure->contains(key)) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::shared_ptr<FakeSecureStore> m_secure;
    std::shared_ptr<ManualClock> m_clock;
    std::unique_ptr<ServerCircuitBreaker> m_circuit;
    std::shared_ptr<SessionStore> m_store;
    std::unique_ptr<SessionService> m_service;
    QStringList m_purged;

private slots:
    void init()
    {
        // Everything is rebuilt for each test, so circuit state, clock time and stored keys never
        // leak between tests.
        m_server = std::make_unique<LoopbackHttpServer>();
        m_secure = std::make_shared<FakeSecureStore>();
        m_clock = std::make_shared<ManualClock>(start);
        m_circuit = std::make_unique<ServerCircuitBreaker>(m_clock);
        m_purged.clear();
        makeService();
    }
    void cleanup()
    {
        // The service goes first because it holds the store and talks to the server.
        m_service.reset();
        m_store.reset();
        m_server.reset();
    }

    // ---- restoreAtStart ----

    void firstRunRestoresNothingWithoutAsking()
    {
        // With no stored token there is nothing to restore, and no request is made.
        const auto restored = runTask(m_service->restoreAtStart());
        QVERIFY(restored.ok());
        QVERIFY(!restored.value->has_value());
        QVERIFY(!m_service->acceptedFromSnapshot());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void youngSnapshotIsAcceptedWithoutRequest()
    {
        // Six days is within the 7-day limit. The 500 route would only show up as a request, and
        // requestCount proves none was made.
        storeSession(tokenA, 6 * 24h);
        m_server->route("GET", mePath, answerWith(500));
        const auto restored = runTask(m_service->restoreAtStart());
        QVERIFY(restored.ok() && restored.value->has_value());
        QCOMPARE((*restored.value)->token, tokenA);
        QCOMPARE((*restored.value)->name, QStringLiteral("من اللقطة"));
        QVERIFY(m_service->acceptedFromSnapshot());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void restoreWithoutUsableSnapshot_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("circuitOpen");
        // 200 restores the session, 401 and 403 clear it and purge the token, 404 and 500 keep it,
        // and no answer keeps it while opening the circuit.
        QTest::newRow("200") << 200 << true << false << false;
        QTest::newRow("401") << 401 << false << true << false;
        QTest::newRow("403") << 403 << false << true << false;
        QTest::newRow("404 keeps") << 404 << false << false << false;
        QTest::newRow("500") << 500 << false << false << false;
        QTest::newRow("no answer") << -1 << false << false << true;
    }
    void restoreWithoutUsableSnapshot()
    {
        QFETCH(int, status);
        QFETCH(bool, restored);
        QFETCH(bool, cleared);
        QFETCH(bool, circuitOpen);
        // An 8-day-old snapshot forces restore to confirm the token with the server.
        storeSession(tokenA, 8 * 24h);
        m_server->route("GET", mePath, answerWith(status, sessionAnswerBytes("من الخادم")));

        const auto outcome = runTask(m_service->restoreAtStart());
        QVERIFY(outcome.ok());
        QVERIFY(!m_service->acceptedFromSnapshot());
        QCOMPARE(m_server->requestCount(), 1);
        const RecordedRequest& request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path(), mePath);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // The stored token goes out as a bearer token.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-A"));
        QCOMPARE(outcome.value->has_value(), restored);
        QCOMPARE(m_circuit->isOpen(), circuitOpen);
        // Whatever the answer, restore gives back the probe it took.
        QVERIFY(!m_circuit->hasProbe());
        if (restored) {
            // The answer carries no token: the stored one is the session's, and the snapshot is renewed.
            QCOMPARE((*outcome.value)->token, tokenA);
            QCOMPARE((*outcome.value)->name, QStringLiteral("من الخادم"));
            // The snapshot's saved-at stamp moves to the current clock time, renewing it.
            QCOMPARE(*m_secure->value(SessionStore::snapshotSavedAtKey), formatIsoUtc(start));
            const auto again = runTask(m_store->readSnapshotSession(tokenA));
            QVERIFY(again.ok() && again.value->has_value());
            QCOMPARE((*again.value)->name, QStringLiteral("من الخادم"));
        }
        QCOMPARE(nothingStored(), cleared);
        // The token is purged exactly when the stored session is cleared.
        QCOMPARE(m_purged.contains(tokenA), cleared);
        if (!cleared) {
            QCOMPARE(*m_secure->value(SessionStore::tokenKey), tokenA);
            QVERIFY(m_secure->contains(SessionStore::snapshotKey));
        }
    }

    void restoreFollowsTheCircuit_data()
    {
        QTest::addColumn<int>("sinceFailure");
        QTest::addColumn<bool>("asks");
        // Ten seconds after a failure, the circuit still blocks. At 31 s, past the 30 s window the
        // signOut rows refer to, restore may make a request as the circuit's probe.
        QTest::newRow("open: blocked") << 10 << false;
        QTest::newRow("window passed: a probe") << 31 << true;
    }
    void restoreFollowsTheCircuit()
    {
        QFETCH(int, sinceFailure);
        QFETCH(bool, asks);
        storeSession(tokenA, 8 * 24h);
        m_circuit->recordFailure();
        m_clock->advance(std::chrono::seconds(sinceFailure));
        bool probingWhileAsked = false;
        // Records whether the circuit held a probe at the moment the request arrived, showing the
        // restore request went out as that probe.
        connect(m_server.get(), &LoopbackHttpServer::requestReceived, this,
                [&] { probingWhileAsked = m_circuit->hasProbe(); });
        m_server->route("GET", mePath, answerWith(200, sessionAnswerBytes()));

        const auto outcome = runTask(m_service->restoreAtStart());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->has_value(), asks);
        QCOMPARE(m_server->requestCount(), asks ? 1 : 0);
        QCOMPARE(probingWhileAsked, asks);
        // A successful probe closes the circuit. A blocked restore leaves it as it was.
        QCOMPARE(m_circuit->isClosed(), asks);
    }

    void restoreDoesNotProbeWhileAnotherProbeRuns()
    {
        storeSession(tokenA, 8 * 24h);
        m_circuit->recordFailure();
        m_clock->advance(31s);
        // The test takes the only probe itself, so restore finds none to take and returns no
        // session without asking.
        QVERIFY(m_circuit->tryBeginProbe());
        const auto outcome = runTask(m_service->restoreAtStart());
        QVERIFY(outcome.ok() && !outcome.value->has_value());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // ---- revalidateInBackground ----

    void revalidation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<talvo::SessionRevalidationState>("state");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("purged");
        const QByteArray same = sessionAnswerBytes("الاسم الجديد");
        nlohmann::ordered_json unverified = sessionAnswer("الاسم الجديد");
        // Changing permissions_authoritative changes the access-context fingerprint, while the
        // name stays the same.
        unverified["user"]["permissions_authoritative"] = false;
        const QByteArray changed = QByteArray::fromStdString(unverified.dump());
        QTest::newRow("200") << 200 << same << State::authenticated << false << false;
        // The identity behind the token changed since the snapshot: its cached answers may show what it may no
        // longer see.
        QTest::newRow("200, changed fingerprint") << 200 << changed << State::authenticated << false << true;
        // 401, 403, 404, 422 and 204 all reject the session, clearing it and purging the token.
        // 408, 429, 500, 503 and no answer are transient and keep everything.
        QTest::newRow("401") << 401 << same << State::rejected << true << true;
        QTest::newRow("403") << 403 << same << State::rejected << true << true;
        QTest::newRow("404") << 404 << same << State::rejected << true << true;
        QTest::newRow("422") << 422 << same << State::rejected << true << true;
        QTest::newRow("204") << 204 << same << State::rejected << true << true;
        QTest::newRow("408") << 408 << same << State::transientFailure << false << false;
        QTest::newRow("429") << 429 << same << State::transientFailure << false << false;
        QTest::newRow("500") << 500 << same << State::transientFailure << false << false;
        QTest::newRow("503") << 503 << same << State::transientFailure << false << false;
        QTest::newRow("no answer") << -1 << same << State::transientFailure << false << false;
    }
    void revalidation()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(talvo::SessionRevalidationState, state);
        QFETCH(bool, cleared);
        QFETCH(bool, purged);
        // The default one-hour age keeps the snapshot usable, so only revalidation itself makes
        // the request.
        storeSession(tokenA);
        m_server->route("GET", mePath, answerWith(status, body));

        const auto outcome = runTask(m_service->revalidateInBackground());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->state, state);
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().first().header("Authorization"), QByteArray("Bearer tok-A"));
        // A session is returned only when the state is authenticated.
        QCOMPARE(outcome.value->session.has_value(), state == State::authenticated);
        if (state == State::authenticated) {
            QCOMPARE(outcome.value->session->token, tokenA);
            QCOMPARE(outcome.value->session->name, QStringLiteral("الاسم الجديد"));
            // The new fingerprint is kept, so the next revalidation purges nothing more.
            QCOMPARE(m_secure->value(SessionStore::accessContextStoreKey).value_or(QString()),
                     SessionStore::accessContextKey(*outcome.value->session));
        }
        QCOMPARE(nothingStored(), cleared);
        QCOMPARE(m_purged.contains(tokenA), purged);
        QVERIFY(!m_circuit->hasProbe());
        // Only a missing answer opens the circuit. Any HTTP status, 503 included, counts as the
        // service answering.
        QCOMPARE(m_circuit->isOpen(), status < 0);
    }

    void revalidationSkippedWhileTheCircuitBlocks_data()
    {
        QTest::addColumn<bool>("openAfterFailure");
        QTest::newRow("open after a failure") << true;
        QTest::newRow("another probe in flight") << false;
    }
    void revalidationSkippedWhileTheCircuitBlocks()
    {
        QFETCH(bool, openAfterFailure);
        storeSession(tokenA);
        if (openAfterFailure) {
            m_circuit->recordFailure();
        } else {
            QVERIFY(m_circuit->tryBeginProbe());
        }
        const auto outcome = runTask(m_service->revalidateInBackground());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->state, State::skipped);
        QCOMPARE(m_server->requestCount(), 0);
        // A skipped revalidation does not even read the token from the secure store.
        QVERIFY(m_secure->log().isEmpty());
    }

    void revalidationWithoutTokenIsRejectedAndClearsNothing()
    {
        // No token is stored in this test.
        const auto outcome = runTask(m_service->revalidateInBackground());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->state, State::rejected);
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(m_purged.isEmpty());
        // Without a token there is nothing to clear, so no removal reaches the secure store.
        QVERIFY(!m_secure->log().join(' ').contains(QStringLiteral("remove")));
        QVERIFY(m_circuit->isClosed()); // the probe was given back
    }

    void revalidationWithUnreadableTokenIsTransient()
    {
        storeSession(tokenA);
        // Reading the token fails, which must count as transient, not as a rejection that would
        // clear the session.
        m_secure->failOn(FakeSecureStore::Operation::read, SessionStore::tokenKey);
        const auto outcome = runTask(m_service->revalidateInBackground());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->state, State::transientFailure);
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(m_circuit->isClosed());
    }

    void signOutWhileRevalidationRuns()
    {
        storeSession(tokenA);
        // The 300 ms delay keeps the /me request pending while the sign-out runs.
        ScriptedAnswer slow = answerWith(200, sessionAnswerBytes());
        slow.delayBeforeHeadersMs = 300;
        m_server->route("GET", mePath, slow);
        m_server->route("POST", logoutPath, answerWith(200));

        auto revalidation = captureOutcome(m_service->revalidateInBackground());
        // Waits until the revalidation's request has reached the server before signing out.
        QTRY_COMPARE(m_server->requestCount(), 1);
        QVERIFY(runTask(m_service->signOut()).ok());
        QVERIFY(nothingStored());
        // The late 200 answer arrives after the sign-out has cleared everything.
        const auto outcome = QCoro::waitFor(std::move(revalidation));
        QVERIFY(outcome.ok());
        // The late confirmation of the signed-out token must not write its session back.
        QVERIFY2(nothingStored(), qPrintable(m_secure->keys().join(',')));
        QVERIFY(!m_circuit->hasProbe());
    }

    void signInLandingWhileASignOutClearsKeepsItsSession()
    {
        storeSession(tokenA);
        m_server->route("POST", loginPath, answerWith(200, sessionAnswerBytes("أحمد", "tok-NEW")));
        // The clear has compared the token and removed it, and waits inside the secure store.
        m_secure->holdOn(FakeSecureStore::Operation::remove, SessionStore::snapshotKey);
        // Clears only if the stored token is still tokenA.
        auto clearing = captureOutcome(m_store->clearStoredSession(tokenA));
        QVERIFY(m_secure->isHolding());
        auto signingIn = captureOutcome(m_service->signIn(QStringLiteral("secret"), QStringLiteral("07701234567")));
        QTRY_COMPARE(m_server->requestCount(), 1);
        // The sign-in's answer reaches the service while the clear still waits.
        QVERIFY(m_server->waitForAnswers());
        m_secure->releaseHold();
        QVERIFY(QCoro::waitFor(std::move(clearing)).ok());
        QVERIFY(QCoro::waitFor(std::move(signingIn)).ok());

        // The held clear finishes after the sign-in, yet the new token, its snapshot and its
        // access context stay stored.
        QCOMPARE(m_secure->value(SessionStore::tokenKey).value_or(QString()), QStringLiteral("tok-NEW"));
        const auto snapshot = runTask(m_store->readSnapshotSession(QStringLiteral("tok-NEW")));
        QVERIFY(snapshot.ok() && snapshot.value->has_value());
        QVERIFY(m_secure->contains(SessionStore::accessContextStoreKey));
    }

    // ---- signIn ----

    void signInSendsTrimmedPhoneAndStoresTheSession()
    {
        m_server->route("POST", loginPath, answerWith(200, sessionAnswerBytes("أحمد", "tok-NEW")));
        const auto outcome =
            runTask(m_service->signIn(QStringLiteral("  pa ss  "), QStringLiteral(" \t07701234567  ")));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->token, QStringLiteral("tok-NEW"));
        QCOMPARE(outcome.value->name, QStringLiteral("أحمد"));

        QCOMPARE(m_server->requestCount(), 1);
        const RecordedRequest& request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, loginPath);
        QCOMPARE(
            request.body,
            QByteArray(R"({"phone":"07701234567","password":"  pa ss  ","device_name":"talvo-pharma-warehouse"})"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Login carries no bearer token.
        QVERIFY(request.header("Authorization").isEmpty());

        QCOMPARE(*m_secure->value(SessionStore::tokenKey), QStringLiteral("tok-NEW"));
        const auto snapshot = runTask(m_store->readSnapshotSession(QStringLiteral("tok-NEW")));
        QVERIFY(snapshot.ok() && snapshot.value->has_value());
        // The stored fingerprint equals the one SessionStore::accessContextKey computes for the
        // new session.
        QCOMPARE(*m_secure->value(SessionStore::accessContextStoreKey), SessionStore::accessContextKey(*outcome.value));
        QVERIFY(m_circuit->isClosed());
    }

    void signInFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A token made only of spaces counts as no token.
        QTest::newRow("200 with a blank token")
            << 200 << sessionAnswerBytes("أحمد", "   ") << SessionService::noSessionMessage;
        QTest::newRow("200 without a token") << 200 << sessionAnswerBytes() << SessionService::noSessionMessage;
        // Only 200 is accepted. A 201 with a valid session body still fails, with
        // unexpectedMessage.
        QTest::newRow("201 with a valid body")
            << 201 << sessionAnswerBytes("أحمد", "tok-NEW") << SessionService::unexpectedMessage;
        QTest::newRow("201 with a message") << 201 << QByteArray(R"({"message":"أنشئت"})") << QStringLiteral("أنشئت");
        QTest::newRow("422 with errors")
            << 422
            << QByteArray(R"({"message":"عام","errors":{"phone":["رقم الهاتف غير صحيح","ثان"],"password":["ق"]}})")
            << QStringLiteral("رقم الهاتف غير صحيح");
        QTest::newRow("401 with a message") << 401 << QByteArray(R"({"message":"بيانات الدخول غير صحيحة"})")
                                            << QStringLiteral("بيانات الدخول غير صحيحة");
        QTest::newRow("500 without a body") << 500 << QByteArray("{}") << SessionService::unexpectedMessage;
    }
    void signInFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_server->route("POST", loginPath, answerWith(status, body));
        const auto outcome = runTask(m_service->signIn(QStringLiteral("secret"), QStringLiteral("07701234567")));
        QVERIFY(!outcome.ok());
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QVERIFY(nothingStored());
        // Failures with an HTTP answer leave the circuit closed.
        QVERIFY(m_circuit->isClosed()); // the service answered
    }

    void signInUnreachable_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("closed without answer") << false;
        QTest::newRow("connection refused") << true;
    }
    void signInUnreachable()
    {
        QFETCH(bool, refused);
        QString base = m_server->url(QStringLiteral("/api/v1")).toString();
        if (refused) {
            // The listener lives only inside this block. Closing it at the block's end leaves a
            // port on which connections are refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(probe.serverPort());
        }
        // In the other row, the server accepts the login and closes without answering.
        m_server->route("POST", loginPath, ScriptedAnswer::closeWithoutAnswer());
        SessionService service(base, m_store, m_circuit.get());
        const auto outcome = runTask(service.signIn(QStringLiteral("secret"), QStringLiteral("07701234567")));
        const auto error = outcome.errorAs<ApiException>();
        QVERIFY(error);
        QCOMPARE(error->message(), SessionService::unreachableMessage);
        // A refused connection and a silent close both open the circuit.
        QVERIFY(m_circuit->isOpen());
        // One second before the open window ends, the circuit is still open.
        m_clock->advance(ServerCircuitBreaker::openWindow - 1s);
        QVERIFY(m_circuit->isOpen());
        QVERIFY(nothingStored());
    }

    void signInOverStoredToken_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QStringList>("purged");
        // A different stored token is purged before the new one replaces it. The same token coming
        // back is not purged.
        QTest::newRow("older token") << QStringLiteral("tok-OLD") << QStringList{QStringLiteral("tok-OLD")};
        QTest::newRow("same token") << QStringLiteral("tok-NEW") << QStringList{};
    }
    void signInOverStoredToken()
    {
        QFETCH(QString, previous);
        QFETCH(QStringList, purged);
        m_secure->set(SessionStore::tokenKey, previous);
        // Both rows check that sign-in removes the old verified location.
        m_secure->set(SessionStore::verifiedLocationKey, QStringLiteral(R"({"token":"x"})"));
        m_server->route("POST", loginPath, answerWith(200, sessionAnswerBytes("أحمد", "tok-NEW")));
        QVERIFY(runTask(m_service->signIn(QStringLiteral("secret"), QStringLiteral("07701234567"))).ok());
        QCOMPARE(m_purged, purged);
        QVERIFY(!m_secure->contains(SessionStore::verifiedLocationKey));
        QCOMPARE(*m_secure->value(SessionStore::tokenKey), QStringLiteral("tok-NEW"));
    }

    // ---- signOut ----

    void signOut_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failedRecently");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("circuitOpen");
        // Any HTTP answer, 500 included, keeps the circuit closed. No answer opens it. A failure
        // 29 s earlier blocks the logout request entirely.
        QTest::newRow("answered 200") << 200 << false << 1 << false;
        QTest::newRow("answered 500") << 500 << false << 1 << false;
        QTest::newRow("unreachable") << -1 << false << 1 << true;
        QTest::newRow("within 30 s of a failure") << 200 << true << 0 << true;
    }
    void signOut()
    {
        QFETCH(int, status);
        QFETCH(bool, failedRecently);
        QFETCH(int, requests);
        QFETCH(bool, circuitOpen);
        storeSession(tokenA);
        m_server->route("POST", logoutPath, answerWith(status));
        if (failedRecently) {
            m_circuit->recordFailure();
            // Twenty-nine seconds is still inside the open window, so no logout request is sent.
            m_clock->advance(29s);
        }
        QVERIFY(runTask(m_service->signOut()).ok());
        QCOMPARE(m_server->requestCount(), requests);
        if (requests) {
            const RecordedRequest& request = m_server->requests().first();
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path(), logoutPath);
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-A"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        }
        // The local sign-out clears and purges whether or not the server was reached.
        QVERIFY(nothingStored());
        // The token is purged exactly once.
        QCOMPARE(m_purged, QStringList{tokenA});
        QCOMPARE(m_circuit->isOpen(), circuitOpen);
    }
};

QTEST_GUILESS_MAIN(TestSessionService)
#include "tst_SessionService.moc"
