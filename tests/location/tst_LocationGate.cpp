/*
 * Tests LocationGate, LocationCapture and LocationPermissionGuard against a loopback HTTP server,
 * a slow in-memory secure store, a fake geolocation and a manual clock. Each test builds a
 * LocationService through makeService and a gate through makeGate, scripts the GET and POST
 * answers on the status path, and then watches the gate's views, its child widget, the counts of
 * sign-outs, workplace builds and requests, and the calls the fake geolocation records. init gives
 * every test a fresh server, store, clock and geolocation, but keeps one circuit breaker and
 * resets it. cleanup waits until every service made has been released, so a late request cannot
 * reach the next test. ForegroundNotifier::instance().announce() stands for the window coming back
 * to the foreground.
 */
#include "LocationAnswers.h"
#include "core/IsoTime.h"
#include "location/ForegroundNotifier.h"
#include "location/LocationCapture.h"
#include "location/LocationCaptureScreen.h"
#include "location/LocationGate.h"
#include "location/LocationPermissionGuard.h"
#include "location/LocationRequiredDialog.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/LocationGateRecord.h"
#include "service/LocationService.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"

#include <QCoroTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace talvo;
using namespace talvo::test;
using namespace std::chrono_literals;
using nlohmann::ordered_json;
using View = LocationGate::View;

Q_DECLARE_METATYPE(talvo::LocationPermission)
Q_DECLARE_METATYPE(talvo::LocationGate::View)

namespace {

// Both the route setup and requestsOf use this path, so only status requests are counted.
const QByteArray statusPath = locationStatusPath;

// Reads take a moment, as the platform keyring's do, so the gate's loading view is really seen.
class SlowSecureStore : public FakeSecureStore
{
public:
    // Sleeps 5 ms before delegating, so a gate just built is still on its loading view when the
    // test first looks.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await FakeSecureStore::read(std::move(key));
    }
};

// The system's permission check fails the given number of times before it answers.
class FailingGeolocation : public FakeGeolocation
{
public:
    // Counts down by one on each check; while it is above zero, the call is recorded as "check
    // failed" and throws instead of answering.
    int failures = 0;

    QCoro::Task<LocationPermission> checkPermission() override
    {
        if (failures > 0) {
            --failures;
            calls.append(QStringLiteral("check failed"));
            throw std::runtime_error("the location service broke down");
        }
        // Once failures reaches zero, every check is answered by the base fake.
        co_return co_await FakeGeolocation::checkPermission();
    }
};

// Text that a label taking it as markup would render as a picture and huge letters.
const QString hostile = QStringLiteral("<img src=\"x.png\"><span style=\"font-size:300px\">مذخر</span>");

// Looks a child up by object name and returns nullptr when there is none; callers dereference the
// result directly, so a renamed widget crashes the test.
template<typename T>
T* find(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestLocationGate : public QObject
{
    Q_OBJECT

private:
    // Each service gets token "tok-A" and session organization 5, matching storeValidRecord and
    // the default status answer, and shares the test's store, geolocation, clock and breaker. A
    // weak_ptr is kept so that cleanup can tell when the service has gone.
    std::shared_ptr<LocationService> makeService()
    {
        LocationServiceConfig config;
        config.baseUrl = m_server->url(QStringLiteral("/api/v1")).toString();
        config.tokenSource = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-A"); };
        config.secureStore = m_secure;
        config.sessionOrganizationId = 5;
        config.geolocation = m_geolocation;
        config.clock = m_clock;
        config.circuit = m_circuit.get();
        std::shared_ptr<LocationService> service = LocationService::create(config);
        m_services.push_back(service);
        return service;
    }

    // The child factory counts the workplaces it builds, and the sign-out callback counts calls.
    // m_views is cleared and connected before show(), so the very first view change is recorded.
    std::unique_ptr<LocationGate> makeGate()
    {
        auto gate = std::make_unique<LocationGate>(
            makeService(),
            [this]() -> QWidget* {
                ++m_childrenBuilt;
                auto* workplace = new QLabel(QStringLiteral("workplace"));
                workplace->setObjectName(QStringLiteral("workplace"));
                return workplace;
            },
            [this] { ++m_signOuts; }, m_clock);
        gate->resize(1000, 700);
        m_views.clear();
        connect(gate.get(), &LocationGate::viewChanged, this, [this](View view) { m_views.append(view); });
        gate->show();
        return gate;
    }

    // Encodes a verified warehouse record for organization 5 with the same token the service uses,
    // saved one hour before the clock's current time.
    void storeValidRecord()
    {
        LocationStatus status;
        status.organizationType = QStringLiteral("warehouse");
        status.organizationId = 5;
        status.organizationName = QStringLiteral("مذخر النور");
        status.verified = true;
        m_secure->set(LocationGateRecord::key,
                      LocationGateRecord::encode(status, QStringLiteral("tok-A"), m_clock->now() - 1h));
    }

    // Each request whose method and path both match adds one through the bool-to-int conversion.
    int requestsOf(const QByteArray& method) const
    {
        int count = 0;
        for (const RecordedRequest& request : m_server->requests()) {
            count += request.method == method && request.path() == statusPath;
        }
        return count;
    }

    // Answers the first-time dialog of the capture screen.
    void answerDialog(LocationGate* gate, bool goOn)
    {
        // The capture screen and its dialog appear only after the gate's asynchronous check, so
        // both are waited for before clicking.
        QTRY_VERIFY(gate->captureScreen() && gate->captureScreen()->requiredDialog());
        LocationRequiredDialog* dialog = gate->captureScreen()->requiredDialog();
        QTRY_VERIFY(dialog->isVisible());
        // goOn clicks "continueButton", otherwise "signOutButton".
        QTest::mouseClick(find<QPushButton>(dialog, goOn ? "continueButton" : "signOutButton"), Qt::LeftButton);
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::shared_ptr<FakeSecureStore> m_secure;
    std::shared_ptr<FakeGeolocation> m_geolocation;
    std::shared_ptr<ManualClock> m_clock;
    // The breaker outlives every test; init gives it the new clock and resets it.
    std::unique_ptr<ServerCircuitBreaker> m_circuit = std::make_unique<ServerCircuitBreaker>();
    QList<View> m_views;
    // A service lives on while a request of its own is in flight, past its gate and its test.
    std::vector<std::weak_ptr<LocationService>> m_services;
    int m_signOuts = 0;
    int m_childrenBuilt = 0;

private slots:
    void initTestCase()
    {
        // The program becomes the active one once, when its first window appears; that is no return to the
        // foreground and must not count in the tests below.
        QWidget first;
        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
    }

    // A request still in flight when a test ends would otherwise reach the shared breaker during the next test,
    // and count as a failure there once its server is gone.
    void cleanup()
    {
        // Waits up to 20 s for every service ever made to be released, then forgets them.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(m_services.begin(), m_services.end(),
                                             [](const std::weak_ptr<LocationService>& s) { return s.expired(); }),
                                 20000);
        m_services.clear();
    }

    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_secure = std::make_shared<SlowSecureStore>();
        // parseIsoTime returns an optional that is dereferenced here, so this fixed instant must
        // parse.
        m_clock = std::make_shared<ManualClock>(*parseIsoTime(QStringLiteral("2026-03-10T12:00:00.000Z")));
        m_geolocation = std::make_shared<FakeGeolocation>();
        m_geolocation->clock = m_clock;
        // By default a permission check finds a good fix ready.
        m_geolocation->fix = FakeGeolocation::goodFix();
        // One breaker for the whole program, as in the application: work of an earlier test may still consult it.
        m_circuit->setClock(m_clock);
        m_circuit->reset();
        m_signOuts = 0;
        m_childrenBuilt = 0;
    }

    void verifiedLocationOpensTheWorkplace()
    {
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto gate = makeGate();
        // Still loading right after construction, because the slow store has not yet returned the
        // record.
        QCOMPARE(gate->view(), View::loading);
        QCOMPARE(find<QLabel>(gate.get(), "locationGateLoadingText")->text(),
                 QStringLiteral("جارٍ التحقق من موقع المنشأة..."));
        QTRY_COMPARE(gate->view(), View::permissionGuard);
        QTRY_VERIFY(gate->child());
        QCOMPARE(gate->child()->objectName(), QStringLiteral("workplace"));
        QTRY_VERIFY(gate->child()->isVisible());
        // The workplace is built exactly once, and a single GET is made.
        QCOMPARE(m_childrenBuilt, 1);
        QCOMPARE(requestsOf("GET"), 1);
    }

    void failedCheckShowsErrorWithRetryAndSignOut()
    {
        // A 503 carrying a message: the test expects that message as the gate's error text.
        m_server->route("GET", statusPath, ScriptedAnswer::json(503, R"({"message":"الخدمة متوقفة للصيانة."})"));
        auto gate = makeGate();
        QTRY_COMPARE(gate->view(), View::error);
        QCOMPARE(find<QLabel>(gate.get(), "locationErrorTitle")->text(), QStringLiteral("تعذر التحقق من موقع المنشأة"));
        QCOMPARE(gate->errorMessage(), QStringLiteral("الخدمة متوقفة للصيانة."));
        auto* retry = find<QPushButton>(gate.get(), "retryButton");
        QCOMPARE(retry->text(), QStringLiteral("إعادة المحاولة"));
        // The route is changed before the retry click, so the retry's request gets the verified
        // answer.
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(gate->view(), View::permissionGuard);

        m_server->route("GET", statusPath, ScriptedAnswer::closeWithoutAnswer());
        // An empty value under the record key, so the second gate has no usable record to open
        // with.
        m_secure->set(LocationGateRecord::key, QString());
        auto second = makeGate();
        QTRY_COMPARE(second->view(), View::error);
        // A dropped connection carries no message, so the generic checkFailedMessage is expected
        // instead.
        QCOMPARE(second->errorMessage(), LocationService::checkFailedMessage);
        auto* signOut =
            find<QPushButton>(second->findChild<QWidget*>(QStringLiteral("locationGateError")), "signOutButton");
        QCOMPARE(signOut->text(), QStringLiteral("تسجيل الخروج"));
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(m_signOuts, 1);
    }

    void organizationMismatchShowsTheError()
    {
        // The answer names organization 6 while the session is 5, so the gate shows the mismatch
        // and stores no record.
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(6)));
        auto gate = makeGate();
        QTRY_COMPARE(gate->view(), View::error);
        QCOMPARE(gate->errorMessage(), QStringLiteral("هوية المذخر في الاستجابة لا تطابق الجلسة الحالية."));
        QVERIFY(!m_secure->contains(LocationGateRecord::key));
    }

    void recordOpensAtOnceAndTheRefreshDecides_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<talvo::LocationGate::View>("after");
        // Each kind indexes the answers array in the test below, so this order must match that
        // array.
        QTest::newRow("still verified") << 0 << View::permissionGuard;
        QTest::newRow("no longer verified: capture") << 1 << View::capture;
        QTest::newRow("error answer: error view") << 2 << View::error;
        QTest::newRow("unreachable: unchanged") << 3 << View::permissionGuard;
    }
    void recordOpensAtOnceAndTheRefreshDecides()
    {
        QFETCH(int, kind);
        QFETCH(talvo::LocationGate::View, after);
        ScriptedAnswer answers[] = {ScriptedAnswer::json(200, locationStatusAnswer()),
                                    ScriptedAnswer::json(200, locationStatusAnswer(5, false)),
                                    ScriptedAnswer::json(500, R"({"message":"عطل في الخادم."})"),
                                    ScriptedAnswer::closeWithoutAnswer()};
        // The 150 ms delay lets the stored record open the gate before the refresh's answer
        // arrives.
        answers[kind].delayBeforeHeadersMs = 150;
        m_server->route("GET", statusPath, answers[kind]);
        storeValidRecord();
        auto gate = makeGate();
        QTRY_VERIFY(!m_views.isEmpty());
        // The record opens the gate before the service has answered anything.
        QCOMPARE(m_views.first(), View::permissionGuard);
        // One GET is the background refresh; the record alone needs no request.
        QTRY_VERIFY(!gate->isRefreshing());
        QCOMPARE(requestsOf("GET"), 1);
        QTRY_COMPARE(gate->view(), after);
        if (after == View::capture) {
            // On the capture screen, refusing the first dialog signs out once.
            answerDialog(gate.get(), false);
            QCOMPARE(m_signOuts, 1);
        }
        // Only the unreachable server leaves the shared breaker open; an HTTP 500 is an answer, so
        // the breaker stays closed.
        QCOMPARE(m_circuit->isOpen(), kind == 3);
    }

    void returningToTheForegroundChecksAgain()
    {
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto gate = makeGate();
        QTRY_VERIFY(gate->child() && gate->child()->isVisible());
        // A status that is no longer verified and has an empty name; the intro checked below has
        // no name in it.
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false, "")));
        // The refresh runs in the background, so the view and the workplace checked right after
        // are still the ones from before.
        ForegroundNotifier::instance().announce();
        // The workplace stays in front while the check runs: a window switch must not hide it.
        QCOMPARE(gate->view(), View::permissionGuard);
        QVERIFY(gate->child()->isVisible());
        // Answered by the record saved a moment ago, then corrected by the refresh.
        QTRY_COMPARE(gate->view(), View::capture);
        QCOMPARE(requestsOf("GET"), 2);
        QCOMPARE(find<QLabel>(gate.get(), "captureIntro")->text(), QStringLiteral("يلزم تسجيل الموقع الفعلي قبل استخدام النظام."));
        // Going to capture does not build the workplace again.
        QCOMPARE(m_childrenBuilt, 1);
    }

    // Switching back to the window keeps the workplace and its keyboard focus while the permission is asked
    // again; only a permission withdrawn meanwhile replaces it.
    void returningToTheForegroundKeepsTheWorkplaceUntilTheAnswerDiffers()
    {
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto gate = makeGate();
        QTRY_VERIFY(gate->child() && gate->child()->isVisible());
        QTRY_VERIFY(!gate->isChecking() && !gate->isRefreshing());
        auto* guard = gate->findChild<LocationPermissionGuard*>();
        QVERIFY(guard);
        // The current number of checks is noted, so the recheck triggered by the foreground can be
        // detected.
        const int checksBefore = m_geolocation->calls.count(QStringLiteral("check"));
        ForegroundNotifier::instance().announce();
        QVERIFY(gate->child()->isVisible());
        QTRY_VERIFY(m_geolocation->calls.count(QStringLiteral("check")) > checksBefore);
        QTRY_VERIFY(!gate->isChecking() && !gate->isRefreshing());
        QVERIFY(gate->child()->isVisible());
        QVERIFY(!guard->isBlocked());

        // Only a changed answer blocks the guard and hides the workplace; the workplace is still
        // not rebuilt.
        m_geolocation->permission = LocationPermission::deniedForever;
        ForegroundNotifier::instance().announce();
        QTRY_VERIFY(guard->isBlocked());
        QVERIFY(!gate->child()->isVisible());
        QCOMPARE(m_childrenBuilt, 1);
    }

    void permissionGuard_data()
    {
        QTest::addColumn<talvo::LocationPermission>("permission");
        QTest::addColumn<bool>("approximate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("afterClick");
        QTest::addColumn<talvo::LocationPermission>("afterRequest");
        using P = LocationPermission;
        // Columns: the starting permission, approximate-only, the expected title and main button
        // text, the geolocation call the click must make, and the permission a request yields.
        QTest::newRow("denied: asked from the button")
            << P::denied << false << QStringLiteral("صلاحية الموقع مطلوبة") << QStringLiteral("منح صلاحية الموقع")
            << QStringLiteral("request") << P::whileInUse;
        QTest::newRow("denied, the request unanswered: told so")
            << P::denied << false << QStringLiteral("صلاحية الموقع مطلوبة") << QStringLiteral("منح صلاحية الموقع")
            << QStringLiteral("request") << P::denied;
        QTest::newRow("denied for ever: settings")
            << P::deniedForever << false << QStringLiteral("صلاحية الموقع متوقفة")
            << QStringLiteral("فتح إعدادات التطبيق") << QStringLiteral("app settings") << P::whileInUse;
        QTest::newRow("approximate only: settings")
            << P::whileInUse << true << QStringLiteral("الموقع الدقيق مطلوب") << QStringLiteral("فتح إعدادات التطبيق")
            << QStringLiteral("app settings") << P::whileInUse;
    }
    void permissionGuard()
    {
        QFETCH(talvo::LocationPermission, permission);
        QFETCH(bool, approximate);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, afterClick);
        QFETCH(talvo::LocationPermission, afterRequest);
        // afterRequest only matters when the click makes a request.
        m_geolocation->permission = permission;
        m_geolocation->permissionAfterRequest = afterRequest;
        m_geolocation->approximateOnly = approximate;
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto gate = makeGate();
        QTRY_COMPARE(gate->view(), View::permissionGuard);
        LocationPermissionGuard* guard = gate->permissionGuard();
        QTRY_VERIFY(guard->isBlocked());
        QCOMPARE(find<QLabel>(guard, "permissionTitle")->text(), title);
        auto* main = find<QPushButton>(guard, "permissionMainButton");
        QCOMPARE(main->text(), button);
        QCOMPARE(find<QPushButton>(guard, "permissionRecheckButton")->text(), QStringLiteral("إعادة التحقق"));
        QVERIFY(!gate->child());
        // Clears earlier calls, so the contains check below sees only what the click caused.
        m_geolocation->calls.clear();
        QTest::mouseClick(main, Qt::LeftButton);
        QTRY_VERIFY(m_geolocation->calls.contains(afterClick));
        // A granted request opens the workplace without a recheck.
        if (afterClick == QLatin1String("request") && afterRequest == LocationPermission::whileInUse) {
            // The request granted it: the workplace opens.
            QTRY_VERIFY(gate->child() && gate->child()->isVisible());
            return;
        }
        // An unanswered request keeps the guard blocked; the message is expected to end with
        // noAnswerMessage, and the button is enabled again.
        if (afterClick == QLatin1String("request")) {
            // No answer: the same page, but saying so, and ready for another try.
            QTRY_VERIFY(find<QLabel>(guard, "permissionMessage")->text().endsWith(
                LocationPermissionGuard::noAnswerMessage));
            QVERIFY(guard->isBlocked());
            QTRY_VERIFY(main->isEnabled());
            QVERIFY(!gate->child());
            return;
        }
        // Fixed in the settings; the user checks again.
        m_geolocation->permission = LocationPermission::whileInUse;
        m_geolocation->approximateOnly = false;
        QTest::mouseClick(find<QPushButton>(guard, "permissionRecheckButton"), Qt::LeftButton);
        QTRY_VERIFY(gate->child() && gate->child()->isVisible());
    }

    // A failed permission check leaves the guard on its loading view behind the gate's error; the retry must
    // bring the check back, not that view.
    void retryAfterAFailedPermissionCheckChecksAgain()
    {
        auto geolocation = std::make_shared<FailingGeolocation>();
        // Failing until the service is mended, whatever else checks meanwhile (the window becoming active).
        geolocation->failures = 1000;
        // Replaced before makeGate, so makeService passes the failing fake to the new service.
        m_geolocation = geolocation;
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
        auto gate = makeGate();
        QTRY_COMPARE(gate->view(), View::error);
        QCOMPARE(gate->errorMessage(), QStringLiteral("تعذر التحقق من صلاحية الموقع."));
        // Mended before the click, so the retry's check succeeds.
        geolocation->failures = 0;
        QTest::mouseClick(find<QPushButton>(gate.get(), "retryButton"), Qt::LeftButton);
        QTRY_VERIFY(gate->child() && gate->child()->isVisible());
        QCOMPARE(gate->view(), View::permissionGuard);
        QVERIFY(geolocation->calls.contains(QStringLiteral("check failed")));
        // filter matches substrings, so the list includes "check failed"; its last entry must be a
        // plain "check", which shows that the final check succeeded.
        QCOMPARE(geolocation->calls.filter(QStringLiteral("check")).last(), QStringLiteral("check"));
    }

    // However quickly a user clicks twice, the gate signs out once, and its buttons say that it is under way.
    void signOutStartsOnce_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("error view") << QStringLiteral("error");
        QTest::newRow("permission page") << QStringLiteral("permission");
        QTest::newRow("capture screen") << QStringLiteral("capture");
    }
    void signOutStartsOnce()
    {
        QFETCH(QString, where);
        QPushButton* button = nullptr;
        QList<QPushButton*> others;
        std::unique_ptr<LocationGate> gate;
        // Each branch reaches one place with a sign-out button and gathers the other buttons that
        // must be disabled once signing out starts.
        if (where == QLatin1String("error")) {
            m_server->route("GET", statusPath, ScriptedAnswer::json(503, R"({"message":"الخدمة متوقفة."})"));
            gate = makeGate();
            QTRY_COMPARE(gate->view(), View::error);
            QWidget* view = gate->findChild<QWidget*>(QStringLiteral("locationGateError"));
            button = find<QPushButton>(view, "signOutButton");
            others << find<QPushButton>(view, "retryButton");
        } else if (where == QLatin1String("permission")) {
            m_geolocation->permission = LocationPermission::denied;
            m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));
            gate = makeGate();
            QTRY_VERIFY(gate->permissionGuard() && gate->permissionGuard()->isBlocked());
            QWidget* page = gate->findChild<QWidget*>(QStringLiteral("locationPermissionPage"));
            button = find<QPushButton>(page, "signOutButton");
            others << find<QPushButton>(page, "permissionMainButton") << find<QPushButton>(page, "permissionRecheckButton");
        } else {
            // Location services are off, so the capture attempt after the dialog ends with an
            // error message and the buttons stay reachable.
            m_geolocation->servicesOn = false;
            m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false)));
            gate = makeGate();
            answerDialog(gate.get(), true);
            LocationCaptureScreen* screen = gate->captureScreen();
            QTRY_VERIFY(screen->messageIsError());
            button = find<QPushButton>(screen, "captureSignOutButton");
            QCOMPARE(button->text(), QStringLiteral("تسجيل الخروج"));
            QVERIFY(button->isVisible());
            others << find<QPushButton>(screen, "captureButton") << find<QPushButton>(screen, "appSettingsButton")
                   << find<QPushButton>(screen, "locationSettingsButton");
        }
        QVERIFY(button->isEnabled());
        // A double click and then a single click are three presses in all, yet the test expects
        // exactly one sign-out.
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_signOuts, 1);
        QVERIFY(gate->isSigningOut());
        QVERIFY(!button->isEnabled());
        for (QPushButton* other : others) {
            QVERIFY2(!other->isEnabled(), qPrintable(other->objectName()));
        }
        // A return to the foreground does not start another check behind the sign-out.
        ForegroundNotifier::instance().announce();
        // The announce is checked right away: no check has started behind the sign-out, and the
        // count is still one.
        QVERIFY(!gate->isChecking());
        QCOMPARE(m_signOuts, 1);
    }

    // Names and messages from the service are shown exactly as sent, whatever markup they contain.
    void serviceTextIsShownAsTyped()
    {
        // The same marked-up text serves as the organization name in the GET answer and as the
        // refusal message of the POST.
        const std::string name = hostile.toStdString();
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false, name.c_str())));
        ordered_json refusal = {{"message", name}};
        // A 422 refusal on save, whose message the capture screen must show as plain text.
        m_server->route("POST", statusPath, ScriptedAnswer::json(422, QByteArray::fromStdString(refusal.dump())));
        auto gate = makeGate();
        answerDialog(gate.get(), true);
        LocationCaptureScreen* screen = gate->captureScreen();
        auto* intro = find<QLabel>(screen, "captureIntro");
        QCOMPARE(intro->text(), QStringLiteral("يلزم تسجيل الموقع الفعلي لـ ") + hostile +
                                    QStringLiteral(" قبل استخدام النظام."));
        QCOMPARE(intro->textFormat(), Qt::PlainText);
        QTRY_COMPARE(screen->message(), hostile);
        QCOMPARE(find<QLabel>(screen, "captureMessage")->textFormat(), Qt::PlainText);

        // The same text in an error answer must appear unchanged as the gate's error, with both
        // error labels set to plain text.
        m_server->route("GET", statusPath, ScriptedAnswer::json(500, QByteArray::fromStdString(refusal.dump())));
        auto failed = makeGate();
        QTRY_COMPARE(failed->view(), View::error);
        QCOMPARE(failed->errorMessage(), hostile);
        QCOMPARE(find<QLabel>(failed.get(), "locationErrorMessage")->textFormat(), Qt::PlainText);
        QCOMPARE(find<QLabel>(failed.get(), "locationErrorTitle")->textFormat(), Qt::PlainText);
    }

    void captureRules_data()
    {
        QTest::addColumn<bool>("servicesOn");
        QTest::addColumn<talvo::LocationPermission>("permission");
        QTest::addColumn<talvo::LocationPermission>("afterRequest");
        QTest::addColumn<bool>("approximate");
        QTest::addColumn<bool>("hasFix");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<int>("takesSeconds");
        QTest::addColumn<bool>("answerVerified");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("saved");
        using P = LocationPermission;
        // Builds the expected too-coarse message around the shown number of metres; the rows show
        // rounding to the nearest metre, so 150.6 shows as 151 and 100.4 as 100.
        const auto accuracyText = [](const char* metres) {
            return QStringLiteral("دقة الموقع الحالية ") + QLatin1String(metres) +
                   QStringLiteral(" متر. انتقل قرب نافذة أو إلى مكان مفتوح حتى تصبح الدقة 100 متر أو أقل.");
        };
        const QString timeout =
            QStringLiteral("تعذر الحصول على قراءة GPS دقيقة خلال الوقت المحدد. انتقل إلى مكان مفتوح وأعد المحاولة.");
        // Columns: services on, the permission before and after a request, approximate-only,
        // whether a fix exists, its accuracy, whether it is simulated, how many seconds it takes,
        // whether the service confirms, the expected message and whether it was saved.
        QTest::newRow("good fix") << true << P::whileInUse << P::whileInUse << false << true << 8.4 << false << 3 << true
                                  << QStringLiteral("تم تثبيت الموقع الفعلي بدقة 8 متر.") << true;
        QTest::newRow("100.0 m accepted") << true << P::always << P::always << false << true << 100.0 << false << 3
                                          << true << QStringLiteral("تم تثبيت الموقع الفعلي بدقة 100 متر.") << true;
        QTest::newRow("100.4 m refused showing 100") << true << P::whileInUse << P::whileInUse << false << true << 100.4
                                                     << false << 3 << true << accuracyText("100") << false;
        QTest::newRow("150.6 m refused showing 151") << true << P::whileInUse << P::whileInUse << false << true << 150.6
                                                     << false << 3 << true << accuracyText("151") << false;
        // An accuracy of exactly 0 m is refused like a coarse one, while exactly 100.0 m is still
        // accepted.
        QTest::newRow("0 m refused") << true << P::whileInUse << P::whileInUse << false << true << 0.0 << false << 3
                                     << true << accuracyText("0") << false;
        QTest::newRow("services off") << false << P::whileInUse << P::whileInUse << false << true << 8.0 << false << 3
                                      << true << QStringLiteral("خدمة الموقع GPS متوقفة. شغّلها ثم أعد المحاولة.")
                                      << false;
        QTest::newRow("denied, still denied") << true << P::denied << P::denied << false << true << 8.0 << false << 3
                                              << true << QStringLiteral("يجب منح صلاحية الموقع الدقيق لاستخدام النظام.")
                                              << false;
        QTest::newRow("denied, granted on request") << true << P::denied << P::whileInUse << false << true << 8.0
                                                    << false << 3 << true
                                                    << QStringLiteral("تم تثبيت الموقع الفعلي بدقة 8 متر.") << true;
        QTest::newRow("denied, then for ever") << true << P::denied << P::deniedForever << false << true << 8.0 << false
                                               << 3 << true
                                               << QStringLiteral("صلاحية الموقع مرفوضة نهائياً. افتح إعدادات التطبيق "
                                                                 "وفعّل الموقع الدقيق.")
                                               << false;
        QTest::newRow("denied for ever") << true << P::deniedForever << P::whileInUse << false << true << 8.0 << false
                                         << 3 << true
                                         << QStringLiteral("صلاحية الموقع مرفوضة نهائياً. افتح إعدادات التطبيق وفعّل "
                                                           "الموقع الدقيق.")
                                         << false;
        QTest::newRow("approximate only") << true << P::whileInUse << P::whileInUse << true << true << 8.0 << false << 3
                                          << true
                                          << QStringLiteral("الموقع التقريبي غير مقبول. فعّل خيار الموقع الدقيق من "
                                                            "إعدادات التطبيق.")
                                          << false;
        QTest::newRow("no fix in 35 s") << true << P::whileInUse << P::whileInUse << false << false << 8.0 << false << 35
                                        << true << timeout << false;
        // A fix that arrives at 35 s is judged by its accuracy, while at 36 s the same kind of fix
        // counts as a time-out.
        QTest::newRow("a coarse fix on the limit's tick: judged by its accuracy")
            << true << P::whileInUse << P::whileInUse << false << true << 150.6 << false << 35 << true
            << accuracyText("151") << false;
        QTest::newRow("a fix after 36 s") << true << P::whileInUse << P::whileInUse << false << true << 8.0 << false
                                          << 36 << true << timeout << false;
        QTest::newRow("simulated, however precise")
            << true << P::whileInUse << P::whileInUse << false << true << 3.0 << true << 3 << true
            << QStringLiteral("تم اكتشاف موقع وهمي. أوقف تطبيقات تغيير الموقع واستخدم GPS الفعلي.") << false;
        QTest::newRow("service does not confirm") << true << P::whileInUse << P::whileInUse << false << true << 8.0
                                                  << false << 3 << false << QStringLiteral("لم يؤكد الخادم حفظ الموقع.")
                                                  << false;
    }
    void captureRules()
    {
        QFETCH(bool, servicesOn);
        QFETCH(talvo::LocationPermission, permission);
        QFETCH(talvo::LocationPermission, afterRequest);
        QFETCH(bool, approximate);
        QFETCH(bool, hasFix);
        QFETCH(double, accuracy);
        QFETCH(bool, simulated);
        QFETCH(int, takesSeconds);
        QFETCH(bool, answerVerified);
        QFETCH(QString, message);
        QFETCH(bool, saved);
        m_geolocation->servicesOn = servicesOn;
        m_geolocation->permission = permission;
        m_geolocation->permissionAfterRequest = afterRequest;
        m_geolocation->approximateOnly = approximate;
        // The fake delivers its fix only after this many seconds on the manual clock.
        m_geolocation->fixTakes = std::chrono::seconds(takesSeconds);
        // Reset first, so that rows without a fix really have none.
        m_geolocation->fix.reset();
        if (hasFix) {
            PositionFix fix = FakeGeolocation::goodFix(accuracy);
            fix.simulated = simulated;
            m_geolocation->fix = fix;
        }
        // Whether the save's answer confirms verification is scripted per row.
        m_server->route("POST", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, answerVerified)));
        storeValidRecord(); // an unconfirmed submit must leave no record behind
        // Runs the capture directly, without a gate, on a fresh service.
        const auto outcome = runTask(LocationCapture::run(makeService(), m_clock));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->message, message);
        QCOMPARE(outcome.value->saved, saved);
        // A POST is made when the location was saved, or when the service answered without
        // confirming. For example, "service does not confirm" gives saved false and answerVerified
        // false, so one POST is made and the record stored beforehand is gone.
        const bool submitted = saved || !answerVerified;
        QCOMPARE(requestsOf("POST"), submitted ? 1 : 0);
        if (submitted) {
            QCOMPARE(m_secure->contains(LocationGateRecord::key), answerVerified);
        }
        // When exactly one position request was made, it must have asked with a 35000 ms limit.
        if (m_geolocation->calls.filter(QStringLiteral("position")).size() == 1) {
            QVERIFY(m_geolocation->calls.contains(QStringLiteral("position 35000")));
        }
    }

    void captureScreenEndToEnd()
    {
        // The name is padded with spaces, and the intro below expects it trimmed.
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false, "  مذخر النور ")));
        ScriptedAnswer slowSave = ScriptedAnswer::json(200, locationStatusAnswer());
        // Delaying the save by 300 ms keeps the screen busy long enough to check its busy state.
        slowSave.delayBeforeHeadersMs = 300;
        m_server->route("POST", statusPath, slowSave);
        auto gate = makeGate();
        QTRY_COMPARE(gate->view(), View::capture);
        LocationCaptureScreen* screen = gate->captureScreen();
        QCOMPARE(find<QLabel>(screen, "captureTitle")->text(), QStringLiteral("تثبيت موقع المنشأة"));
        QCOMPARE(find<QLabel>(screen, "captureIntro")->text(),
                 QStringLiteral("يلزم تسجيل الموقع الفعلي لـ مذخر النور قبل استخدام النظام."));
        QTRY_VERIFY(screen->requiredDialog() && screen->requiredDialog()->isVisible());
        QCOMPARE(find<QLabel>(screen->requiredDialog(), "locationRequiredText")->text(),
                 QStringLiteral("لا يمكن استخدام الطلبات أو المخزون قبل منح صلاحية الموقع الدقيق وتثبيت موقع المنشأة "
                                "من GPS الفعلي."));
        answerDialog(gate.get(), true);
        // Rerouted before the save completes, so the gate's recheck after saving sees a verified
        // location.
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer()));

        // The dialog's button starts the capture at once.
        auto* button = find<QPushButton>(screen, "captureButton");
        QTRY_VERIFY(screen->isBusy());
        QCOMPARE(button->text(), QStringLiteral("جارٍ تحديد الموقع..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(!find<QPushButton>(screen, "appSettingsButton")->isEnabled());
        QVERIFY(!find<QPushButton>(screen, "locationSettingsButton")->isEnabled());
        QVERIFY(find<QProgressBar>(screen, "captureProgress")->isVisible());
        QCOMPARE(screen->message(), QStringLiteral("جارٍ التحقق من GPS ودقة الموقع..."));
        screen->captureAndSave(); // ignored while busy
        QTRY_VERIFY(!screen->isBusy());
        // The second captureAndSave made no request: only one POST reached the server.
        QCOMPARE(requestsOf("POST"), 1);
        QCOMPARE(screen->message(), QStringLiteral("تم تثبيت الموقع الفعلي بدقة 8 متر."));
        QCOMPARE(button->text(), QStringLiteral("تحديد وحفظ الموقع الفعلي"));
        // The gate checks again: the saved record opens the workplace.
        QTRY_VERIFY(gate->child() && gate->child()->isVisible());
        QCOMPARE(m_signOuts, 0);
    }

    void captureScreenErrorsStayAndForegroundClears()
    {
        m_geolocation->servicesOn = false;
        // Opening the location settings also fails, so the screen shows cannotOpenSettingsMessage.
        m_geolocation->settingsOpen = false;
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false)));
        auto gate = makeGate();
        answerDialog(gate.get(), true);
        LocationCaptureScreen* screen = gate->captureScreen();
        QTRY_COMPARE(screen->message(), QStringLiteral("خدمة الموقع GPS متوقفة. شغّلها ثم أعد المحاولة."));
        QVERIFY(screen->messageIsError());
        QCOMPARE(gate->view(), View::capture);
        QTest::mouseClick(find<QPushButton>(screen, "locationSettingsButton"), Qt::LeftButton);
        QTRY_COMPARE(screen->message(), LocationCaptureScreen::cannotOpenSettingsMessage);
        QVERIFY(m_geolocation->calls.contains(QStringLiteral("location settings")));
        ForegroundNotifier::instance().announce();
        // The message is cleared as soon as the foreground announce returns, and the view stays on
        // capture.
        QCOMPARE(screen->message(), QString());
        QTRY_COMPARE(gate->view(), View::capture);
        // Shown once per gate, however often the capture screen comes back.
        QVERIFY(!screen->requiredDialog());
    }

    void refusingTheFirstDialogSignsOut()
    {
        m_server->route("GET", statusPath, ScriptedAnswer::json(200, locationStatusAnswer(5, false)));
        auto gate = makeGate();
        QTRY_VERIFY(gate->captureScreen() && gate->captureScreen()->requiredDialog());
        LocationRequiredDialog* dialog = gate->captureScreen()->requiredDialog();
        QTRY_VERIFY(dialog->isVisible());
        // Escape on the dialog counts as refusing it: one sign-out, and no call to the geolocation
        // at all.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(m_signOuts, 1);
        QVERIFY(m_geolocation->calls.isEmpty());
    }
};

QTEST_MAIN(TestLocationGate)
#include "tst_LocationGate.moc"
