/*
 * Tests PushRegistration against a fake push-messaging backend and a loopback HTTP server that
 * answers the platform's device-registration POST. init builds a fresh server, fake,
 * PlatformService and registration for each test, and cleanup tears them down in reverse order.
 * The cases check several things. start drives the fake through initialize, permission, token and
 * subscribe in that order. It posts a current token only when the token is long enough. Every
 * refresh subscription posts a new token. Failures still let start finish with ok. Destroying the
 * registration removes its listener.
 */
#include "notifications/PushRegistration.h"
#include "service/PlatformService.h"
#include "support/FakePushMessaging.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvo;
using namespace talvo::test;

// Lets std::optional<QString> serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Full request target that the server sees; PlatformService is given the /api/v1 base, so this is
// what the device POST must arrive at.
const QByteArray devicesPath = "/api/v1/notifications/devices";

// The comparison is byte-for-byte, so key order and the absence of spaces matter; the token is
// inserted unescaped, which holds for the plain-letter tokens used here.
QByteArray expectedBody(const QString& token)
{
    return R"({"token":")" + token.toUtf8() + R"(","platform":"android","app_key":"warehouse"})";
}

// Access-token source for a signed-in platform; its value becomes the "Bearer tok-A" header that
// currentToken checks.
QCoro::Task<std::optional<QString>> storedToken()
{
    co_return QStringLiteral("tok-A");
}

// Source for a signed-out platform: with no access token, failuresEndSilently expects no request
// at all.
QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}
} // namespace

class TestPushRegistration : public QObject
{
    Q_OBJECT

private:
    // Bodies in arrival order, so a test can compare the exact sequence of sends.
    QList<QByteArray> sentBodies() const
    {
        QList<QByteArray> bodies;
        for (const RecordedRequest& request : m_server->requests()) {
            bodies.append(request.body);
        }
        return bodies;
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FakePushMessaging> m_push;
    std::unique_ptr<PlatformService> m_platform;
    // The registration is given a raw pointer to m_push, so it must be destroyed before the fake.
    std::unique_ptr<PushRegistration> m_registration;

private slots:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        // Every device POST answers 201 unless a test reroutes it.
        m_server->route("POST", devicesPath, ScriptedAnswer::json(201, R"({"id":1})"));
        m_push = std::make_unique<FakePushMessaging>();
        m_platform =
            std::make_unique<PlatformService>(m_server->url(QStringLiteral("/api/v1")).toString(), storedToken);
        m_registration = std::make_unique<PushRegistration>(m_push.get());
    }
    void cleanup()
    {
        // Reverse of creation: the registration goes first because it holds m_push by raw pointer
        // and has subscribed on it.
        m_registration.reset();
        m_platform.reset();
        m_push.reset();
        m_server.reset();
    }

    void currentToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("sent");
        // Absent, empty and 29-character tokens send nothing, while 30 characters send, so the
        // data puts the cut between 29 and 30; the denied row still sends, so permission does not
        // gate the POST.
        QTest::newRow("no token") << std::optional<QString>() << true << false;
        QTest::newRow("empty token") << std::optional<QString>(QString()) << true << false;
        QTest::newRow("29 characters") << std::optional<QString>(QString(29, u'a')) << true << false;
        QTest::newRow("30 characters") << std::optional<QString>(QString(30, u'b')) << true << true;
        QTest::newRow("permission denied") << std::optional<QString>(QString(64, u'c')) << false << true;
    }
    void currentToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, granted);
        QFETCH(bool, sent);
        m_push->setToken(token);
        m_push->setPermissionGranted(granted);
        // The start awaits its own registration: whatever it sends has been answered when it ends.
        QVERIFY(runTask(m_registration->start(m_platform.get())).ok());
        // The same four calls appear in every row, even with no token or denied permission: start
        // never stops early.
        QCOMPARE(m_push->calls(), (QStringList{"initialize", "permission", "token", "subscribe"}));
        // One listener, the token-refresh subscription made by this start.
        QCOMPARE(m_push->listenerCount(), 1);
        QCOMPARE(m_server->requestCount(), sent ? 1 : 0);
        if (sent) {
            const RecordedRequest& request = m_server->requests().first();
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.target, devicesPath);
            QCOMPARE(request.body, expectedBody(*token));
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-A"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            QVERIFY(request.header("Content-Type").startsWith("application/json"));
        }
    }

    void tokenChangesAreSent()
    {
        // Counts backgroundSendSettled, one emission per send started by a token refresh.
        QSignalSpy settled(m_registration.get(), &PushRegistration::backgroundSendSettled);
        QVERIFY(runTask(m_registration->start(m_platform.get())).ok());
        const QString fresh(40, u'f');
        // A short token is dropped on the spot; a send of it would have settled before the fresh one's.
        m_push->refreshToken(QString(29, u'x'));
        m_push->refreshToken(fresh);
        // Only the 40-character token is sent, so one settle means its send is done and the body
        // list holds just it.
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(sentBodies(), QList<QByteArray>{expectedBody(fresh)});

        // A second start (a later sign-in) adds its own subscription: each one registers the new token.
        QVERIFY(runTask(m_registration->start(m_platform.get())).ok());
        // Cleared so the comparison below sees only the sends triggered by newer.
        m_server->clearRequests();
        const QString newer(35, u'n');
        m_push->refreshToken(newer);
        // From 1 to 3: both subscriptions send newer, and each send settles once.
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(sentBodies(), (QList<QByteArray>{expectedBody(newer), expectedBody(newer)}));
    }

    void failuresEndSilently_data()
    {
        QTest::addColumn<bool>("initializeFails");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        // Only the refusing-service row reaches the server; the other two stop before any request.
        QTest::newRow("initialisation fails") << true << true << 201;
        QTest::newRow("no access token") << false << false << 201;
        QTest::newRow("service refuses") << false << true << 422;
    }
    void failuresEndSilently()
    {
        QFETCH(bool, initializeFails);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        m_push->setInitializeFails(initializeFails);
        m_push->setToken(QString(40, u't'));
        // Replaces the 201 route with this row's status for the device POST.
        m_server->route("POST", devicesPath, ScriptedAnswer::json(status, R"({"message":"لا"})"));
        // A local platform lets each row pick its token source; it lives until the end of the
        // test, past start's completion.
        PlatformService platform(m_server->url(QStringLiteral("/api/v1")).toString(), signedIn ? storedToken : noToken);
        // start reports ok even when a step fails: failures are swallowed, not propagated.
        QVERIFY(runTask(m_registration->start(&platform)).ok());
        QCOMPARE(m_server->requestCount(), status == 422 ? 1 : 0);
    }

    void registrationGoneStopsListening()
    {
        QVERIFY(runTask(m_registration->start(m_platform.get())).ok());
        m_registration.reset();
        // Destroying the registration unsubscribes from the fake, taking the count from 1 to 0.
        QCOMPARE(m_push->listenerCount(), 0);
    }
};

// Runs under QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestPushRegistration)
#include "tst_PushRegistration.moc"
