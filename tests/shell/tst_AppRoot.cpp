/*
 * Checks AppRoot's start-up and session life cycle against a loopback HTTP server: which screen it
 * shows, in what order, and which requests it sends. init builds a new server with default routes
 * for the version check, push registration, logout and location. It also builds a SessionStore
 * over a slow fake keyring and a PlatformServices bundle of fakes. makeRoot wires these into a
 * root and records every screen change in m_screens. Tests seed the store with a token and
 * snapshot when they need a restored session, and route /auth/me to decide how background
 * revalidation ends. The circuit breaker is process-wide, so init and cleanup reset it, and tests
 * drain outstanding answers before the server closes.
 */
#include "offline/ServerCircuitBreaker.h"
#include "platform/PlatformServices.h"
#include "platform/UrlLauncher.h"
#include "session/AccountSecurityScreen.h"
#include "session/SessionService.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/FakeGeolocation.h"
#include "support/FakePushMessaging.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/SessionAnswers.h"
#include "support/TaskOutcome.h"
#include "warehouse/dashboard/DashboardScreen.h"

#include <QCoroTimer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;
using Screen = AppRoot::Screen;

// Lets Screen be stored in a QVariant, which QTest data columns and QFETCH need.
Q_DECLARE_METATYPE(talvo::AppRoot::Screen)

namespace {

const QByteArray mePath = "/api/v1/auth/me";
const QByteArray loginPath = "/api/v1/auth/login";
const QByteArray logoutPath = "/api/v1/auth/logout";
const QByteArray versionPath = "/api/v1/mobile/app-version";
const QByteArray devicesPath = "/api/v1/notifications/devices";
const QByteArray locationPath = "/api/v1/organization/location";
const QByteArray profilePath = "/api/v1/auth/profile";
// A fixed, non-empty token the fake push service hands out as the device token.
const QString pushToken = QString(40, u'p');
// A configured and forced update, with the link the prompt's button is expected to open.
const QByteArray forcedUpdateAnswer =
    "{\"configured\":true,\"update_available\":true,\"force_update\":true,\"update_url\":\"https://example.com/u\"}";

// Reads take a moment, as the platform keyring's do, so the progress indicator is really seen first.
class SlowSecureStore : public FakeSecureStore, public std::enable_shared_from_this<SlowSecureStore>
{
public:
    // A read still in flight when a test ends keeps its store, as the process-wide keyring outlives every read.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // shared_from_this works only because each store here is made with make_shared; the copy
        // keeps it alive across the sleep.
        const std::shared_ptr<SlowSecureStore> keepAlive = shared_from_this();
        co_await QCoro::sleepFor(5ms);
        co_return co_await FakeSecureStore::read(std::move(key));
    }
};

class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool openExternal(const QUrl& url) override
    {
        // Records the URL instead of opening it; returning true reports the open as done.
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

class TestAppRoot : public QObject
{
    Q_OBJECT

private:
    // Counts recorded requests by exact path; each match adds 1.
    int requestsTo(const QByteArray& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : m_server->requests()) {
            count += request.path() == path;
        }
        return count;
    }

    // A token with a snapshot saved an hour ago, usable at start-up without asking the service.
    void storeSnapshotSession(bool mustChangePassword = false)
    {
        // The token is written straight to the keyring, while the snapshot goes through
        // SessionStore so it has the store's own format and time.
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-A"));
        QVERIFY(runTask(m_store->saveSnapshot(sessionAnswer("من اللقطة", nullptr, mustChangePassword),
                                              QStringLiteral("tok-A")))
                    .ok());
    }

    std::unique_ptr<AppRoot> makeRoot()
    {
        // Each root gets the current test's server, fakes and store; the platform is passed by
        // address, so m_platform must outlive the root, which holds since roots are local to each
        // test.
        AppRootConfig config;
        config.baseUrl = m_server->url(QStringLiteral("/api/v1")).toString();
        config.platform = &m_platform;
        config.versionName = QStringLiteral("2.4.0");
        config.buildNumber = QStringLiteral("24");
        config.sessionStore = m_store;
        auto root = std::make_unique<AppRoot>(config);
        root->resize(1000, 700);
        // Cleared per root and connected before start-up runs, so m_screens lists all of this
        // root's changes and nothing else.
        m_screens.clear();
        connect(root.get(), &AppRoot::screenChanged, this, [this](Screen screen) { m_screens.append(screen); });
        return root;
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::shared_ptr<SlowSecureStore> m_secure;
    std::shared_ptr<SessionStore> m_store;
    std::shared_ptr<FakePushMessaging> m_push;
    std::shared_ptr<RecordingUrlLauncher> m_launcher;
    PlatformServices m_platform;
    QList<Screen> m_screens;

private slots:
    void initTestCase()
    {
        // The signed-in workplace keeps its offline cache under the test-mode locations, never the user's.
        QStandardPaths::setTestModeEnabled(true);
    }
    void init()
    {
        // Setting the system clock and resetting here gives each test a closed breaker on real
        // time, whatever an earlier test left.
        ServerCircuitBreaker::instance().setClock(Clock::system());
        ServerCircuitBreaker::instance().reset();
        m_server = std::make_unique<LoopbackHttpServer>();
        // An unconfigured answer means no update prompt; a test that needs one routes this path
        // again.
        m_server->route("GET", versionPath, ScriptedAnswer::json(200, R"({"configured":false})"));
        m_server->route("POST", devicesPath, ScriptedAnswer::json(201, R"({"id":1})"));
        m_server->route("POST", logoutPath, ScriptedAnswer::json(200, "{}"));
        m_server->route("GET", locationPath,
                        ScriptedAnswer::json(200, R"({"organization":{"type":"warehouse","id":5,"name_ar":"مذخر النور",)"
                                                  R"("location_verified":true,"location_verified_at":null}})"));
        m_secure = std::make_shared<SlowSecureStore>();
        m_store =
            std::make_shared<SessionStore>(m_secure, Clock::system(), [](QString) -> QCoro::Task<void> { co_return; });
        m_push = std::make_shared<FakePushMessaging>();
        // A token is ready, so a signed-in root can register for push without waiting.
        m_push->setToken(pushToken);
        m_launcher = std::make_shared<RecordingUrlLauncher>();
        // Reassigned whole, so no fake from the previous test carries over.
        m_platform = PlatformServices();
        m_platform.pushMessaging = m_push;
        m_platform.secureStore = m_secure;
        m_platform.urlLauncher = m_launcher;
        m_platform.geolocation = std::make_shared<FakeGeolocation>();
    }
    void cleanup()
    {
        // Reads the test's workplace started are answered here rather than refused by a closed port, which
        // would open the shared circuit for the next test.
        m_server->waitForAnswers();
        m_server.reset();
        ServerCircuitBreaker::instance().reset();
    }

    void firstRunShowsSignInAndChecksVersionOnce()
    {
        auto root = makeRoot();
        // Right after construction the root is still loading, because the keyring read takes a
        // moment.
        QCOMPARE(root->screen(), Screen::loading);
        QVERIFY(root->isLoading());
        QSignalSpy versionChecked(root.get(), &AppRoot::versionCheckFinished);
        QTRY_COMPARE(root->screen(), Screen::signIn);
        QCOMPARE(root->currentScreen()->objectName(), QStringLiteral("signInScreen"));
        QVERIFY(!root->session());
        QTRY_COMPARE(versionChecked.size(), 1);
        QCOMPARE(requestsTo(versionPath), 1);
        // With no token stored, the root never asks /auth/me.
        QCOMPARE(requestsTo(mePath), 0);
        QCOMPARE(requestsTo(devicesPath), 0); // no session: no push registration
        QVERIFY(m_push->calls().isEmpty());
    }

    void signInRegistersPushWithoutSecondVersionCheck()
    {
        m_server->route("POST", loginPath, ScriptedAnswer::json(200, sessionAnswerBytes("أحمد", "tok-NEW")));
        auto root = makeRoot();
        root->show();
        QTRY_COMPARE(root->screen(), Screen::signIn);
        QTRY_COMPARE(requestsTo(versionPath), 1);
        root->currentScreen()->findChild<QLineEdit*>(QStringLiteral("phoneField"))->setText("07701234567");
        auto* password = root->currentScreen()->findChild<QLineEdit*>(QStringLiteral("passwordField"));
        password->setText(QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);

        QTRY_COMPARE(root->screen(), Screen::signedIn);
        QCOMPARE(root->session()->token, QStringLiteral("tok-NEW"));
        QTRY_COMPARE(requestsTo(devicesPath), 1);
        // The loop keeps the last registration request, whose header must carry the new token.
        const RecordedRequest* registration = nullptr;
        for (const RecordedRequest& request : m_server->requests()) {
            if (request.path() == devicesPath) {
                registration = &request;
            }
        }
        QCOMPARE(registration->header("Authorization"), QByteArray("Bearer tok-NEW"));
        // A second version check would start in the same step as the registration, ahead of its token read, so
        // it would have reached the server by the time the registration is answered.
        QVERIFY(m_server->waitForAnswers());
        QCOMPARE(requestsTo(versionPath), 1);
    }

    void snapshotStartRevalidatesInBackground_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<talvo::AppRoot::Screen>("after");
        QTest::addColumn<QString>("name");
        // 401 drops the session and the stored token, 200 replaces the snapshot's session, and 503
        // keeps the snapshot's session.
        QTest::newRow("401: back to sign-in") << 401 << Screen::signIn << QString();
        QTest::newRow("200: the fresh session") << 200 << Screen::signedIn << QStringLiteral("من الخادم");
        QTest::newRow("503: the snapshot stays") << 503 << Screen::signedIn << QStringLiteral("من اللقطة");
    }
    void snapshotStartRevalidatesInBackground()
    {
        QFETCH(int, status);
        QFETCH(talvo::AppRoot::Screen, after);
        QFETCH(QString, name);
        storeSnapshotSession();
        ScriptedAnswer answer = ScriptedAnswer::json(status, sessionAnswerBytes("من الخادم"));
        // The delay lets the signed-in screen appear before the answer arrives.
        answer.delayBeforeHeadersMs = 100;
        m_server->route("GET", mePath, answer);
        // Stays -1 until the first signedIn change, so only that first change records a count.
        int meRequestsWhenShown = -1;
        auto root = makeRoot();
        QSignalSpy settled(root.get(), &AppRoot::revalidationSettled);
        connect(root.get(), &AppRoot::screenChanged, this, [&](Screen screen) {
            if (screen == Screen::signedIn && meRequestsWhenShown < 0) {
                meRequestsWhenShown = requestsTo(mePath);
            }
        });
        QTRY_VERIFY(m_screens.contains(Screen::signedIn));
        // Zero proves the signed-in screen came from the snapshot before /auth/me was even sent.
        QCOMPARE(meRequestsWhenShown, 0);
        QCOMPARE(root->session()->name, QStringLiteral("من اللقطة"));
        // A busy machine can take a while to start the background step; the wait ends when it does.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(mePath), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 15000);
        QCOMPARE(root->screen(), after);
        QCOMPARE(root->session().has_value(), after == Screen::signedIn);
        if (root->session()) {
            QCOMPARE(root->session()->name, name);
        } else {
            // On 401 the stored token is removed as well.
            QVERIFY(!m_secure->contains(SessionStore::tokenKey));
        }
        // A restored session registers for push; /auth/me was asked once in the whole start.
        QTRY_COMPARE(requestsTo(devicesPath), 1);
        QCOMPARE(requestsTo(mePath), 1);
    }

    void mustChangePasswordShowsTheForcedChange()
    {
        storeSnapshotSession(true);
        // 503 leaves the snapshot session in place, so its must-change flag decides the screen.
        m_server->route("GET", mePath, ScriptedAnswer::json(503, "{}"));
        // The forced screen loads its profile from this route.
        m_server->route("GET", profilePath, ScriptedAnswer::json(200, R"({"user":{"name":"علي","roles":[]}})"));
        auto root = makeRoot();
        QTRY_COMPARE(root->screen(), Screen::forcedPasswordChange);
        QVERIFY(root->session()->mustChangePassword);
        auto* screen = qobject_cast<AccountSecurityScreen*>(root->currentScreen());
        QVERIFY(screen && screen->isForced());
        QTRY_VERIFY(screen->profile().has_value());
        // The background revalidation ends here, so that its failure never lands in the next test's circuit.
        QTRY_COMPARE(requestsTo(mePath), 1);
        QVERIFY(m_server->waitForAnswers());
    }

    void signedInGoesThroughTheLocationGate()
    {
        storeSnapshotSession();
        m_server->route("GET", mePath, ScriptedAnswer::json(503, "{}"));
        auto root = makeRoot();
        root->show();
        QTRY_COMPARE(root->screen(), Screen::signedIn);
        // The root shows the location gate first; the HomeShell then appears under it, after one
        // location request.
        QCOMPARE(root->currentScreen()->objectName(), QStringLiteral("locationGate"));
        QTRY_VERIFY(root->findChild<HomeShell*>());
        QCOMPARE(requestsTo(locationPath), 1);
        HomeShell* shell = root->findChild<HomeShell*>();
        // The shell is embedded in the root's window, not opened as a window of its own.
        QCOMPARE(shell->window(), root.get());
        // The workplace's first reads end here, so that none of them fails into the next test's circuit.
        QTRY_VERIFY(!shell->dashboard()->isLoading());
        QVERIFY(m_server->waitForAnswers());
    }

    void lateRevalidationAfterSignOutIsIgnored()
    {
        storeSnapshotSession();
        ScriptedAnswer slow = ScriptedAnswer::json(200, sessionAnswerBytes("من الخادم"));
        // 400 ms keeps /auth/me unanswered until after the sign-out.
        slow.delayBeforeHeadersMs = 400;
        m_server->route("GET", mePath, slow);
        auto root = makeRoot();
        QSignalSpy settled(root.get(), &AppRoot::revalidationSettled);
        QTRY_COMPARE(root->screen(), Screen::signedIn);
        QTRY_COMPARE(requestsTo(mePath), 1);
        QVERIFY(runTask(root->signOut()).ok());
        QCOMPARE(root->screen(), Screen::signIn);
        // Nothing has settled at sign-out; when the 200 arrives later it neither restores the
        // session nor writes the keyring back.
        QCOMPARE(settled.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 10000);
        QCOMPARE(root->screen(), Screen::signIn);
        QVERIFY(!root->session());
        QVERIFY(!m_secure->contains(SessionStore::tokenKey));
        QVERIFY(!m_secure->contains(SessionStore::snapshotKey));
    }

    // Sign-out controls stay pressable while the logout is on its way; the root sends it once.
    void aSecondSignOutWhileOneRunsSendsNothing()
    {
        storeSnapshotSession();
        m_server->route("GET", mePath, ScriptedAnswer::json(503, "{}"));
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        // The slow logout keeps the first sign-out running while the second starts.
        slow.delayBeforeHeadersMs = 300;
        m_server->route("POST", logoutPath, slow);
        auto root = makeRoot();
        QTRY_COMPARE(root->screen(), Screen::signedIn);
        QTRY_COMPARE(requestsTo(mePath), 1);
        QCoro::Task<void> first = root->signOut();
        QCoro::Task<void> second = root->signOut();
        // Both tasks exist before either is run, and the second is run first; still only one
        // logout reaches the server.
        QVERIFY(runTask(std::move(second)).ok());
        QVERIFY(runTask(std::move(first)).ok());
        QCOMPARE(root->screen(), Screen::signIn);
        QCOMPARE(requestsTo(logoutPath), 1);
    }

    void unreachableServiceWithOldSnapshotLeadsToSignIn()
    {
        // Only a token, with no snapshot, so start-up has to reach /auth/me.
        m_secure->set(SessionStore::tokenKey, QStringLiteral("tok-A"));
        m_server->route("GET", mePath, ScriptedAnswer::closeWithoutAnswer());
        auto root = makeRoot();
        QTRY_COMPARE(root->screen(), Screen::signIn);
        // An unreachable service is not a refusal, so the token stays stored.
        QCOMPARE(*m_secure->value(SessionStore::tokenKey), QStringLiteral("tok-A"));
    }

    void versionAnswerOpensThePromptOverTheScreen()
    {
        m_server->route("GET", versionPath, ScriptedAnswer::json(200, forcedUpdateAnswer));
        auto root = makeRoot();
        root->show();
        QTRY_VERIFY(root->findChild<QDialog*>(QStringLiteral("updatePrompt")));
        auto* prompt = root->findChild<QDialog*>(QStringLiteral("updatePrompt"));
        QTRY_VERIFY(prompt->isVisible());
        QCOMPARE(prompt->windowTitle(), QStringLiteral("تحديث إلزامي"));
        // Clicking the update button hands the link to the launcher.
        QTest::mouseClick(prompt->findChild<QPushButton*>(QStringLiteral("updateNowButton")), Qt::LeftButton);
        QCOMPARE(m_launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/u"))});
        // A forced update keeps the prompt open after the link is opened.
        QVERIFY(prompt->isVisible());
    }
};

QTEST_MAIN(TestAppRoot)
#include "tst_AppRoot.moc"
