/*
 * Drives SessionService end to end against a DemoService serving its API on the loopback
 * interface. Each newRun builds a fresh SessionStore and SessionService, like a program start.
 * m_secure, m_circuit and m_purged are shared by all runs, so stored keys, circuit state and
 * purged tokens carry over. The single test signs in, then stops the demo so the next run restores
 * from its snapshot, sees revalidation fail transiently and signs out. It then resumes the demo,
 * resets the circuit and checks that a third run starts signed out and can sign in and revalidate
 * live.
 */
#include "DemoService.h"

#include "offline/ServerCircuitBreaker.h"
#include "service/ApiException.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "support/FakeSecureStore.h"
#include "support/TaskOutcome.h"

#include <QTest>

using namespace talvo;
using namespace talvo::test;
using talvo::demo::test::DemoService;
using talvo::demo::test::Json;

// A program run is one SessionService over one SessionStore; what survives between runs is the secure store.
class TestSessionEndToEnd : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        // Shared because the same store is handed to the service.
        std::shared_ptr<SessionStore> store;
        std::unique_ptr<SessionService> service;
    };
    // The API base URL uses the demo's port, read at each run.
    Run newRun()
    {
        Run run;
        run.store = std::make_shared<SessionStore>(m_secure, Clock::system(),
                                                   [this](QString token) { return recordPurge(std::move(token)); });
        run.service = std::make_unique<SessionService>(
            QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_demo.apiPort()), run.store, &m_circuit);
        return run;
    }
    // Completes at once. It only records the token, so purging cannot fail here.
    QCoro::Task<void> recordPurge(QString token)
    {
        m_purged.append(token);
        co_return;
    }

    DemoService m_demo;
    // The only state standing for what a real program keeps between runs.
    std::shared_ptr<FakeSecureStore> m_secure = std::make_shared<FakeSecureStore>();
    ServerCircuitBreaker m_circuit;
    QStringList m_purged;

private slots:
    void initTestCase() { QVERIFY(m_demo.start()); }

    void signInRestartOfflineAndSignOut()
    {
        QString token;
        {
            Run first = newRun();
            const auto restored = runTask(first.service->restoreAtStart());
            // The shared secure store is still empty, so restoring yields no session.
            QVERIFY(restored.ok() && !restored.value->has_value());

            const auto wrong = runTask(first.service->signIn(QStringLiteral("wrong-password"),
                                                             QString::fromLatin1(DemoService::kManagerPhone)));
            // A wrong password yields an ApiException that carries a message for display.
            QVERIFY(wrong.errorAs<ApiException>());
            QVERIFY(!wrong.errorAs<ApiException>()->message().isEmpty());

            const auto signedIn = runTask(first.service->signIn(QString::fromLatin1(DemoService::kManagerPassword),
                                                                QStringLiteral(" 07701234567 ")));
            QVERIFY(signedIn.ok());
            token = signedIn.value->token;
            QVERIFY(!token.isEmpty());
            QCOMPARE(signedIn.value->approvedWarehouseName().value_or(QString()),
                     QStringLiteral("مذخر الرافدين للأدوية"));
            QVERIFY(!signedIn.value->mustChangePassword);
        }

        // Stops the demo's API, so the next run's requests get no answer.
        QCOMPARE(m_demo.control("POST", "/stop", Json{{"how", "close"}}).status, 200);
        {
            Run second = newRun();
            const auto restored = runTask(second.service->restoreAtStart());
            QVERIFY(restored.ok() && restored.value->has_value());
            // The run restores from the stored snapshot without reaching the stopped server.
            QVERIFY(second.service->acceptedFromSnapshot());
            QCOMPARE((*restored.value)->token, token);
            QCOMPARE((*restored.value)->name, QStringLiteral("أحمد كريم الساعدي"));

            const auto revalidated = runTask(second.service->revalidateInBackground());
            QVERIFY(revalidated.ok());
            // The stopped server gives a transient failure, not a rejection, and the failure opens
            // the shared circuit.
            QCOMPARE(revalidated.value->state, SessionRevalidationState::transientFailure);
            QVERIFY(m_circuit.isOpen());

            // Sign-out succeeds with the server down and still clears the stored token and
            // snapshot and purges the token.
            QVERIFY(runTask(second.service->signOut()).ok());
            QVERIFY(!m_secure->contains(SessionStore::tokenKey));
            QVERIFY(!m_secure->contains(SessionStore::snapshotKey));
            QVERIFY(m_purged.contains(token));
        }

        QCOMPARE(m_demo.control("POST", "/resume").status, 200);
        // Without this reset, the circuit opened in the second run could block the third run's
        // requests.
        m_circuit.reset();
        {
            Run third = newRun();
            const auto restored = runTask(third.service->restoreAtStart());
            // The earlier sign-out cleared everything, so this run starts with no session.
            QVERIFY(restored.ok() && !restored.value->has_value());
            // Signing in again on the live service revalidates as the service sees it.
            QVERIFY(runTask(third.service->signIn(QString::fromLatin1(DemoService::kManagerPassword),
                                                  QString::fromLatin1(DemoService::kManagerPhone)))
                        .ok());
            const auto revalidated = runTask(third.service->revalidateInBackground());
            QVERIFY(revalidated.ok());
            QCOMPARE(revalidated.value->state, SessionRevalidationState::authenticated);
            QVERIFY(runTask(third.service->signOut()).ok());
            // Successful exchanges with the resumed server leave the circuit closed.
            QVERIFY(m_circuit.isClosed());
            QVERIFY(!m_secure->contains(SessionStore::tokenKey));
        }
    }
};

QTEST_GUILESS_MAIN(TestSessionEndToEnd)
#include "tst_SessionEndToEnd.moc"
