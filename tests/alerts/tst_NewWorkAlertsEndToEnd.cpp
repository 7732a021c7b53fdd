/*
 * Runs the home shell's new-work alerts end to end against a running demo service, where a
 * manager's warehouse receives orders. Each test builds a Workplace: a shell on a signed-in
 * session whose alert setup plugs in a RecordingSurface and a chime counter. The first check sets
 * a baseline. The test then places orders through the demo's control API, calls checkNow, and
 * reads what the surface, the chime count and the window show. initTestCase signs in once and
 * finds the warehouse id that placeOrder and every session use. Tests wait on the count of checked
 * signals, because each look finishes asynchronously.
 */
#include "DemoService.h"
#include "alerts/AlertSettings.h"
#include "alerts/AlertSurface.h"
#include "alerts/NewWorkAlerts.h"
#include "offline/ServerCircuitBreaker.h"
#include "session/SessionStore.h"
#include "shell/HomeShell.h"
#include "support/FakeSecureStore.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/orders/OrdersScreen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// A notification area that keeps what it was asked to show.
class RecordingSurface : public AlertSurface
{
public:
    // Reports itself available, so alerts go to this surface rather than into the window.
    bool isAvailable() const override { return true; }
    // Title and text are joined by a vertical bar, so one string comparison checks both, as in
    // "title|text".
    void showMessage(const QString& title, const QString& text) override { messages.append(title + u'|' + text); }
    // nullopt is what the tests expect once alerts are off or the session has ended; a number is
    // the badge count.
    void setCount(std::optional<qint64> count) override { this->count = count; }
    // Kept so a test can find the alert actions inside the menu and compare it with the header
    // button's menu; the surface never deletes it.
    void setMenu(QMenu* menu) override { this->menu = menu; }
    // Emits the same signal a click on a shown message would, so the test can follow the shell's
    // reaction.
    void click() { emit messageClicked(); }

    // One entry per showMessage call, in order; tests count them to prove an order is announced
    // only once.
    QStringList messages;
    std::optional<qint64> count;
    QMenu* menu = nullptr;
};

} // namespace

// Alerts of the open workplace against the real demo service, where a pharmacy places an order.
class TestNewWorkAlertsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Test mode keeps QStandardPaths out of the real user's folders. The demo service is started
    // once for all tests, and the manager's token and warehouse id are kept for every Workplace.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        QVERIFY(m_demo.start());
        m_token = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
        const Json me = m_demo.api("GET", "/auth/me", std::nullopt, m_token).json;
        // If there are several warehouse organizations, the last one wins; if there is none, the
        // id stays 0 and fails the check below.
        for (const Json& organization : me["approval"]["organizations"]) {
            if (organization["type"] == "warehouse") {
                m_warehouseId = organization["id"].get<qint64>();
            }
        }
        QVERIFY(m_warehouseId > 0);
    }

    // The circuit breaker is one process-wide instance, so a failure recorded in one test would
    // otherwise block the looks of the next.
    void init()
    {
        ServerCircuitBreaker::instance().reset();
        m_surfaces.clear();
        m_chimes = 0;
    }

    void anOrderPlacedRaisesExactlyOneAlert()
    {
        Workplace place(*this);
        NewWorkAlerts* alerts = place.shell->newWorkAlerts();
        QVERIFY(alerts);
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QSignalSpy alerted(alerts, &NewWorkAlerts::alerted);
        // The first look, made as the workplace opens, only notes what is already waiting.
        QTRY_COMPARE(checked.size(), 1);
        QVERIFY(alerts->baseline());
        // The number of orders awaiting review at the first look; the badge shows it before
        // anything new arrives, and later counts are compared against it.
        const qint64 waiting = alerts->baseline()->awaitingReview;
        RecordingSurface* surface = m_surfaces.last();
        QCOMPARE(surface->count, std::optional<qint64>(waiting));
        QVERIFY(surface->messages.isEmpty());

        // Another program's window in front.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        // Activation is delivered through the event loop, so the test waits for it instead of
        // checking at once.
        QTRY_VERIFY(!place.window.isActiveWindow());

        // One new submitted order, so the next look sees waiting + 1 and the message reports 1 new
        // order.
        placeOrder();
        alerts->checkNow();
        QTRY_COMPARE(checked.size(), 2);
        // For one new order there is exactly one alerted signal, one message, one chime and one
        // attention request.
        QCOMPARE(alerted.size(), 1);
        QCOMPARE(surface->messages,
                 QStringList{QStringLiteral("طلبات جديدة|طلبات جديدة بانتظار المراجعة: 1")});
        QCOMPARE(surface->count, std::optional<qint64>(waiting + 1));
        QCOMPARE(m_chimes, 1);
        QCOMPARE(alerts->attentionRequests(), 1);

        // The same order is never announced again.
        alerts->checkNow();
        // A third look with nothing new leaves every count as it was.
        QTRY_COMPARE(checked.size(), 3);
        QCOMPARE(alerted.size(), 1);
        QCOMPARE(surface->messages.size(), 1);

        // Clicking the notification shows the orders waiting for review.
        surface->click();
        // The click switches to the orders tab and filters by status "submitted", so every order
        // then loaded must carry that status.
        QCOMPARE(place.shell->selectedTab(), int(HomeShell::orders));
        auto* orders = place.shell->findChild<OrdersScreen*>(QStringLiteral("ordersScreen"));
        QVERIFY(orders);
        QCOMPARE(orders->statusFilter(), std::optional<QString>(QStringLiteral("submitted")));
        // The filtered list loads asynchronously, so the test waits for loading to end before
        // reading the orders.
        QTRY_VERIFY(!orders->isLoading());
        QVERIFY(!orders->orders().isEmpty());
        for (const OrderSummary& order : orders->orders()) {
            QCOMPARE(order.status, QStringLiteral("submitted"));
        }
    }

    void mutedAlertsMakeNoSoundAndOffAlertsShowNothing()
    {
        Workplace place(*this);
        NewWorkAlerts* alerts = place.shell->newWorkAlerts();
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QTRY_COMPARE(checked.size(), 1);
        RecordingSurface* surface = m_surfaces.last();
        // The alert settings are reached through the surface's menu, so toggling an action here
        // changes the same settings that alerts->settings() reports.
        QMenu* menu = surface->menu;
        QVERIFY(menu);
        auto* sound = menu->findChild<QAction*>(QStringLiteral("alertSoundAction"));
        auto* enabled = menu->findChild<QAction*>(QStringLiteral("alertsEnabledAction"));
        QVERIFY(sound && enabled);
        // The header offers the same menu.
        auto* button = place.shell->findChild<QToolButton*>(QStringLiteral("alertSettingsButton"));
        QVERIFY(button);
        QCOMPARE(button->menu(), menu);

        // With sound off, a new order still produces a message but no chime, which leaves the
        // message count at 1 and the chimes at 0.
        sound->trigger();
        QVERIFY(!alerts->settings().soundOn());
        placeOrder();
        alerts->checkNow();
        QTRY_COMPARE(checked.size(), 2);
        QCOMPARE(surface->messages.size(), 1);
        QCOMPARE(m_chimes, 0);

        // Turning alerts off clears the badge at once; an order placed after that shows neither a
        // message nor a count.
        enabled->trigger();
        QVERIFY(!alerts->settings().alertsOn());
        QCOMPARE(surface->count, std::nullopt);
        placeOrder();
        alerts->checkNow();
        QTRY_COMPARE(checked.size(), 3);
        QCOMPARE(surface->messages.size(), 1);
        QCOMPARE(surface->count, std::nullopt);

        // Back on: the order that came while alerts were off is not announced afterwards.
        enabled->trigger();
        sound->trigger();
        // The look finds the order from the off period, yet the message count stays at 1.
        alerts->checkNow();
        QTRY_COMPARE(checked.size(), 4);
        QCOMPARE(surface->messages.size(), 1);
    }

    void withoutANotificationAreaTheWindowShowsTheAlert()
    {
        // With m_noTray set, the surface factory returns null; the flag is cleared right after
        // construction, so later Workplaces get a recording surface again.
        m_noTray = true;
        Workplace place(*this);
        m_noTray = false;
        NewWorkAlerts* alerts = place.shell->newWorkAlerts();
        // The surface NewWorkAlerts has in this case reports itself unavailable, which sends the
        // alert into the window.
        QVERIFY(!alerts->surface()->isAvailable());
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QTRY_COMPARE(checked.size(), 1);
        placeOrder();
        alerts->checkNow();
        QTRY_COMPARE(checked.size(), 2);
        // The in-window message carries only the text part of the alert, without the title, and
        // the chime still sounds.
        ui::TransientMessage* message = ui::TransientMessage::current(place.shell);
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("طلبات جديدة بانتظار المراجعة: 1"));
        QCOMPARE(m_chimes, 1);
    }

    // The workplace is built before the location gate puts it in the window, as the program does it.
    void restoringTheMinimisedWindowLooksAtOnce()
    {
        // Parent::later builds the shell with no parent and reparents it into the window
        // afterwards.
        Workplace place(*this, Workplace::Parent::later);
        NewWorkAlerts* alerts = place.shell->newWorkAlerts();
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QTRY_COMPARE(checked.size(), 1);
        place.window.showMinimized();
        // Waits for the first look to end, so the extra checked signal counted below can only come
        // from the restore.
        QTRY_VERIFY(!alerts->isLooking());
        const qsizetype before = checked.size();
        place.window.showNormal();
        QTRY_VERIFY(checked.size() > before);
    }

    // Notifications already unread when the workplace opened are not news, even when their count could not be
    // read at that moment.
    void unreadNotificationsOfTheStartAreNotNewsAfterAFailedCount()
    {
        // Read directly from the service first, so the baseline can be compared with it later.
        const Json inbox = m_demo.api("GET", "/notifications", std::nullopt, m_token).json;
        QVERIFY2(inbox["unread_count"].get<qint64>() > 0, "the demo's manager has unread notifications");
        // This fault rule makes every GET of the notifications endpoint answer 503 until the rules
        // are deleted, so the first look cannot read the unread count.
        const auto rule = m_demo.control("POST", "/faults",
                                         Json{{"path", "/api/v1/notifications"}, {"method", "GET"},
                                              {"action", "status"}, {"status", 503}});
        QCOMPARE(rule.status, 201);
        Workplace place(*this);
        NewWorkAlerts* alerts = place.shell->newWorkAlerts();
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QSignalSpy alerted(alerts, &NewWorkAlerts::alerted);
        QTRY_COMPARE(checked.size(), 1);
        // Faults are removed and the breaker is reset, because the 503 may have opened it and
        // would then block the next look.
        m_demo.control("DELETE", "/faults");
        ServerCircuitBreaker::instance().reset();
        QTRY_VERIFY(!alerts->isLooking());
        alerts->checkNow();
        QTRY_COMPARE(checked.size(), 2);
        // The retried look records the unread count as the baseline and treats none of those
        // notifications as news, so nothing is alerted.
        QCOMPARE(alerts->baseline()->unread, inbox["unread_count"].get<qint64>());
        QCOMPARE(alerted.size(), 0);
        QVERIFY(m_surfaces.last()->messages.isEmpty());
    }

    void nothingIsReadWhileTheCircuitIsOpen()
    {
        Workplace place(*this);
        NewWorkAlerts* alerts = place.shell->newWorkAlerts();
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QTRY_COMPARE(checked.size(), 1);
        QTRY_VERIFY(!alerts->isLooking());
        // One recorded failure is enough here for checkNow to start no look; after reset, checkNow
        // starts a look at once, which isLooking shows without waiting.
        ServerCircuitBreaker::instance().recordFailure();
        alerts->checkNow();
        QVERIFY(!alerts->isLooking());
        ServerCircuitBreaker::instance().reset();
        alerts->checkNow();
        QVERIFY(alerts->isLooking());
        QTRY_COMPARE(checked.size(), 2);
    }

    void nothingAfterSignOutNorForTheNextSession()
    {
        std::unique_ptr<Workplace> place = std::make_unique<Workplace>(*this);
        NewWorkAlerts* alerts = place->shell->newWorkAlerts();
        QSignalSpy checked(alerts, &NewWorkAlerts::checked);
        QTRY_COMPARE(checked.size(), 1);
        RecordingSurface* surface = m_surfaces.last();

        // A look under way when the person signs out shows nothing.
        placeOrder();
        alerts->checkNow();
        QVERIFY(alerts->isLooking());
        auto* signOut = place->shell->findChild<QPushButton*>(QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        // The click calls the shell's sign-out callback once, stops the alerts and clears the
        // badge before the running look has ended.
        signOut->click();
        QCOMPARE(place->signOuts, 1);
        QVERIFY(alerts->isStopped());
        QCOMPARE(surface->count, std::nullopt);
        // The look that was under way ends without a checked signal or a message, and a stopped
        // NewWorkAlerts starts no new look on checkNow.
        QTRY_VERIFY(!alerts->isLooking());
        alerts->checkNow();
        QVERIFY(!alerts->isLooking());
        QCOMPARE(checked.size(), 1);
        QVERIFY(surface->messages.isEmpty());
        // The first workplace and its shell are destroyed before the next session's shell is
        // built.
        place.reset();

        // The next session starts from its own baseline: orders already waiting are not news to it.
        Workplace next(*this);
        QSignalSpy nextChecked(next.shell->newWorkAlerts(), &NewWorkAlerts::checked);
        QTRY_COMPARE(nextChecked.size(), 1);
        QVERIFY(m_surfaces.last()->messages.isEmpty());
        QCOMPARE(m_chimes, 0);
    }

private:
    // Builds one signed-in home shell inside its own window, with temporary cache and settings
    // folders; destroying it takes all of these down.
    struct Workplace
    {
        enum class Parent { atOnce, later };

        explicit Workplace(TestNewWorkAlertsEndToEnd& test, Parent parent = Parent::atOnce)
        {
            // The fake secure store holds the test's token under the session store's key, so the
            // session store starts with it.
            auto secure = std::make_shared<FakeSecureStore>();
            secure->set(SessionStore::tokenKey, QString::fromStdString(test.m_token));
            auto store = std::make_shared<SessionStore>(secure, Clock::system(),
                                                        [](QString) -> QCoro::Task<void> { co_return; });
            auto setup = std::make_shared<NewWorkAlertsSetup>();
            // Each surface made is recorded in m_surfaces, so tests read m_surfaces.last() for the
            // current workplace. The caller takes ownership through the unique_ptr, while the list
            // keeps only a raw pointer.
            setup->surface = [&test]() -> std::unique_ptr<AlertSurface> {
                if (test.m_noTray) {
                    return nullptr;
                }
                auto surface = std::make_unique<RecordingSurface>();
                test.m_surfaces.append(surface.get());
                return surface;
            };
            // Counts chimes instead of playing a sound, so tests can compare m_chimes.
            setup->chime = [&test] { ++test.m_chimes; };
            // Settings live in a temporary folder, so sound and on/off toggles made in one test do
            // not carry into the next.
            setup->settingsFile = settingsDirectory.filePath(QStringLiteral("settings.ini"));
            HomeShellConfig config;
            config.baseUrl = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(test.m_demo.apiPort());
            config.sessionStore = store;
            config.cacheDirectory = cacheDirectory.path();
            config.alerts = setup;
            // The session JSON is built from the token and warehouse id found in initTestCase and
            // holds one approved warehouse organization.
            const UserSession session = UserSession::parse(nlohmann::ordered_json::parse(
                R"({"token":")" + test.m_token + R"(","user":{"id":1,"name":"أحمد كريم الساعدي"},
                "approval":{"organizations":[{"id":)" + std::to_string(test.m_warehouseId) +
                R"(,"type":"warehouse","status":"approved","name":"مذخر الرافدين"}]}})"));
            window.resize(1440, 900);
            // The sign-out callback only counts calls; with Parent::atOnce the window is the
            // shell's parent from the start.
            shell = new HomeShell(session, config, [this] { ++signOuts; }, parent == Parent::atOnce ? &window : nullptr);
            if (parent == Parent::later) {
                shell->setParent(&window);
            }
            // The window has no layout, so the shell is sized to it by hand.
            shell->resize(window.size());
            window.show();
        }

        // Declared before the window, so they are destroyed after it: the window and the shell it
        // owns go first, then the folders are removed.
        QTemporaryDir cacheDirectory;
        QTemporaryDir settingsDirectory;
        QWidget window;
        HomeShell* shell = nullptr;
        int signOuts = 0;
    };

    // Asks the demo's control API to create one order for the warehouse and expects status 200.
    void placeOrder()
    {
        const auto reply = m_demo.control("POST", "/data/organizations/" + std::to_string(m_warehouseId) + "/orders");
        QCOMPARE(reply.status, 200);
    }

    DemoService m_demo;
    std::string m_token;
    qint64 m_warehouseId = 0;
    // Raw pointers to surfaces owned by the shells; cleared in init, so .last() refers to the
    // current test's workplace.
    QList<RecordingSurface*> m_surfaces;
    int m_chimes = 0;
    bool m_noTray = false;
};

// QTEST_MAIN creates a QApplication, which the widget-based shell and windows need.
QTEST_MAIN(TestNewWorkAlertsEndToEnd)
#include "tst_NewWorkAlertsEndToEnd.moc"
