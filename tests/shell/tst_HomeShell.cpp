#include "offline/ServerCircuitBreaker.h"
#include "session/SessionStore.h"
#include "shell/AccountTab.h"
#include "shell/BottomNavigation.h"
#include "shell/HeaderActions.h"
#include "shell/HomeHeader.h"
#include "shell/HomeShell.h"
#include "support/FakeSecureStore.h"
#include "support/LoopbackHttpServer.h"
#include "ui/PageFrame.h"
#include "ui/PageStack.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/OrdersScreen.h"
#include "warehouse/returns/ReturnsScreen.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <memory>

using namespace talvo;
using namespace talvo::test;

namespace {
QCoro::Task<void> noPurge(QString)
{
    co_return;
}

UserSession sessionFrom(const char* json)
{
    return UserSession::parse(nlohmann::ordered_json::parse(json));
}

const char* approvedSession = R"({"token":"tok-1","user":{"id":17,"name":"أحمد"},
    "approval":{"organizations":[{"id":5,"type":"warehouse","status":"approved","name":"مذخر الرافدين"}]}})";
const char* unnamedSession = R"({"token":"tok-1","user":{"id":17,"name":"أحمد"},
    "approval":{"organizations":[{"id":5,"type":"warehouse","status":"approved"}]}})";
const char* pendingSession = R"({"token":"tok-1","user":{"id":17,"name":"أحمد"},
    "approval":{"organizations":[{"id":5,"type":"warehouse","status":"pending"}]}})";
// Counts the paint events of any widget of this name, including one created after the count starts.
class NamedPaints : public QObject
{
public:
    explicit NamedPaints(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    ~NamedPaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        count += event->type() == QEvent::Paint && watched->objectName() == m_name ? 1 : 0;
        return false;
    }
    int count = 0;

private:
    QString m_name;
};
} // namespace

// A shell over a loopback service whose dashboard and notifications answer, with the session's token stored.
struct ShellFixture
{
    explicit ShellFixture(const char* session, bool shown = true, int otherTabsAtTheLatestMs = 1000)
        : secureStore(std::make_shared<FakeSecureStore>()),
          store(std::make_shared<SessionStore>(secureStore, Clock::system(), [](QString t) { return noPurge(t); }))
    {
        ServerCircuitBreaker::instance().reset();
        secureStore->set(SessionStore::tokenKey, QStringLiteral("tok-1"));
        server.route("GET", "/api/v1/notifications", ScriptedAnswer::json(200, R"({"unread_count":12,"data":[]})"));
        server.route("GET", "*", ScriptedAnswer::json(200, R"({"data":[]})"));
        HomeShellConfig config;
        config.baseUrl = server.url(QStringLiteral("/api/v1")).toString();
        config.sessionStore = store;
        config.cacheDirectory = cacheDirectory.path();
        config.otherTabsAtTheLatestMs = otherTabsAtTheLatestMs;
        window.resize(1440, 900);
        shell = new HomeShell(
            sessionFrom(session), config, [this] { ++signOuts; }, &window);
        shell->resize(1440, 900);
        if (shown) {
            window.show();
        }
    }

    int requestsTo(const QByteArray& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : server.requests()) {
            count += request.path() == path ? 1 : 0;
        }
        return count;
    }

    QTemporaryDir cacheDirectory;
    LoopbackHttpServer server;
    std::shared_ptr<FakeSecureStore> secureStore;
    std::shared_ptr<SessionStore> store;
    QWidget window;
    HomeShell* shell = nullptr;
    int signOuts = 0;
};

class TestHomeShell : public QObject
{
    Q_OBJECT

private slots:
    void badgeTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-3) << "";
        QTest::newRow("one") << qint64(1) << "1";
        QTest::newRow("nine") << qint64(9) << "9";
        QTest::newRow("ten") << qint64(10) << "9+";
        QTest::newRow("twelve") << qint64(12) << "9+";
    }
    void badgeTexts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(HeaderActions::badgeText(count), text);
    }

    // The other tabs' first requests leave with the dashboard's, without its answer and without a tab chosen; their
    // widgets are built without the dashboard's answer too, whether the shell is painted or not.
    void tabsBehindTheDashboardLoadAtOnce_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("never shown") << false;
    }
    void tabsBehindTheDashboardLoadAtOnce()
    {
        QFETCH(bool, shown);
        ShellFixture fixture(approvedSession, shown);
        // Nothing has run on the event loop yet, so the dashboard's request meets this answer.
        fixture.server.enqueue("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::neverAnswer());
        QTRY_VERIFY(fixture.requestsTo("/api/v1/warehouse/products") == 1
                    && fixture.requestsTo("/api/v1/warehouse/orders") == 1
                    && fixture.requestsTo("/api/v1/warehouse/returns") == 1);
        QCOMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 1);
        QCOMPARE(fixture.shell->selectedTab(), int(HomeShell::home));
        QTRY_VERIFY(fixture.shell->hasAllTabs());
    }

    // A code on the banner before the workplace opens is the stock tab's first search rather than listing everything;
    // one scanned before the tab's widgets are built is searched for at once and is in the search field once built.
    void codeScannedBeforeTheStockTabIsBuiltIsItsSearch_data()
    {
        QTest::addColumn<bool>("beforeTheShell");
        QTest::addColumn<int>("requests");
        QTest::newRow("before the shell") << true << 1;
        QTest::newRow("before the tab's widgets") << false << 2;
    }
    void codeScannedBeforeTheStockTabIsBuiltIsItsSearch()
    {
        QFETCH(bool, beforeTheShell);
        QFETCH(int, requests);
        const QString code = QStringLiteral("6281000000017");
        if (beforeTheShell) {
            ScannedBarcodeHolder::instance().publish(code);
        }
        ShellFixture fixture(approvedSession, true, 60000);
        if (!beforeTheShell) {
            ScannedBarcodeHolder::instance().publish(code);
        }
        auto* inventory = fixture.shell->findChild<InventoryScreen*>();
        QVERIFY(inventory);
        QVERIFY(!inventory->hasWidgets());
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/products"), requests);
        QVERIFY(fixture.server.waitForAnswers());
        QCOMPARE(fixture.requestsTo("/api/v1/warehouse/products"), requests);
        // With two reads in flight either may arrive first: one of them searches for the code.
        bool searched = false;
        for (const RecordedRequest& request : fixture.server.requests()) {
            searched = searched
                || (request.path() == "/api/v1/warehouse/products" && request.target.contains("q=" + code.toLatin1()));
        }
        QVERIFY(searched);
        fixture.shell->selectTab(HomeShell::inventory);
        QCOMPARE(inventory->searchText(), code);
        QCOMPARE(fixture.requestsTo("/api/v1/warehouse/products"), requests);
    }

    // A code that leaves the banner before the stock tab's widgets are built (hidden, or the workplace that
    // scanned it closing after the next one was built) is not the tab's search: the field starts empty and the
    // list shows what an empty search finds.
    void codeTakenBackBeforeTheStockTabIsBuiltIsNotItsSearch_data()
    {
        QTest::addColumn<bool>("previousWorkplace");
        QTest::newRow("hidden on the banner") << false;
        QTest::newRow("the previous workplace closed") << true;
    }
    void codeTakenBackBeforeTheStockTabIsBuiltIsNotItsSearch()
    {
        QFETCH(bool, previousWorkplace);
        const QString code = QStringLiteral("6281000000024");
        std::unique_ptr<ShellFixture> previous;
        if (previousWorkplace) {
            previous = std::make_unique<ShellFixture>(approvedSession, false, 60000);
        }
        ScannedBarcodeHolder::instance().publish(code);
        ShellFixture fixture(approvedSession, true, 60000);
        auto* inventory = fixture.shell->findChild<InventoryScreen*>();
        QVERIFY(inventory);
        QVERIFY(!inventory->hasWidgets());
        if (previousWorkplace) {
            previous.reset();
        } else {
            fixture.shell->findChild<QPushButton*>(QStringLiteral("hideButton"))->click();
        }
        QVERIFY(!ScannedBarcodeHolder::instance().value());
        // The read for the code may have left already; a read without it follows (requests may arrive in either
        // order).
        const auto readWithoutTheCode = [&fixture, &code] {
            for (const RecordedRequest& request : fixture.server.requests()) {
                if (request.path() == "/api/v1/warehouse/products" && !request.target.contains(code.toLatin1())) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(readWithoutTheCode());
        QTRY_VERIFY(!inventory->isLoading());
        fixture.shell->selectTab(HomeShell::inventory);
        QCOMPARE(inventory->searchText(), QString());
    }

    // Every tab's first answer waits in its list until its widgets exist: the dashboard's answer is painted first,
    // and a tab chosen before then is built at once and shows the rows of its only request.
    void tabChosenBeforeItIsBuiltShowsItsFirstAnswer_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("listName");
        QTest::newRow("stock") << int(HomeShell::inventory) << QByteArray("/api/v1/warehouse/products")
                               << QByteArray(R"({"current_page":1,"last_page":1,"data":[{"id":1,"product":{"name_ar":"أول"}}]})")
                               << QStringLiteral("stockList");
        QTest::newRow("orders") << int(HomeShell::orders) << QByteArray("/api/v1/warehouse/orders")
                                << QByteArray(R"({"data":[{"id":1,"order_number":"ORD-1","status":"submitted"}]})")
                                << QStringLiteral("ordersList");
        QTest::newRow("returns") << int(HomeShell::returns) << QByteArray("/api/v1/warehouse/returns")
                                 << QByteArray(R"({"data":[{"id":1,"status":"requested","items":[]}]})")
                                 << QStringLiteral("returnsRows");
    }
    void tabChosenBeforeItIsBuiltShowsItsFirstAnswer()
    {
        QFETCH(int, tab);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, listName);
        ShellFixture fixture(approvedSession, true, 60000);
        fixture.server.enqueue("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::neverAnswer());
        fixture.server.enqueue("GET", path, ScriptedAnswer::json(200, answer));
        QWidget* screen = fixture.shell->findChild<QStackedWidget*>(QStringLiteral("homeTabs"))->widget(tab);
        const auto rowsRead = [screen]() -> qsizetype {
            if (auto* stock = qobject_cast<InventoryScreen*>(screen)) {
                return stock->products().size();
            }
            if (auto* orders = qobject_cast<OrdersScreen*>(screen)) {
                return orders->orders().size();
            }
            if (auto* returns = qobject_cast<ReturnsScreen*>(screen)) {
                return returns->returns().size();
            }
            return -1;
        };
        // The answer is read while the tab has no widgets.
        QTRY_COMPARE(rowsRead(), qsizetype(1));
        QVERIFY(!screen->findChild<QListView*>(listName));
        QVERIFY(!fixture.shell->hasAllTabs());

        fixture.shell->selectTab(tab);
        QVERIFY(fixture.shell->hasAllTabs());
        auto* list = screen->findChild<QListView*>(listName);
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(fixture.requestsTo(path), 1);
    }

    // A list whose first page was read before its widgets existed still reads on: rows that do not fill the tab
    // bring the next page once it is shown.
    void listBuiltAfterItsFirstPageReadsTheNextPage()
    {
        ShellFixture fixture(approvedSession, true, 60000);
        fixture.server.enqueue("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::neverAnswer());
        fixture.server.enqueue(
            "GET", "/api/v1/warehouse/products",
            ScriptedAnswer::json(200, R"({"current_page":1,"last_page":2,"data":[{"id":1,"product":{"name_ar":"أول"}}]})"));
        auto* inventory = fixture.shell->findChild<InventoryScreen*>();
        QTRY_COMPARE(inventory->products().size(), qsizetype(1));
        QVERIFY(!inventory->hasWidgets());

        fixture.shell->selectTab(HomeShell::inventory);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/products"), 2);
        QVERIFY(fixture.server.requests().constLast().target.contains("page=2"));
    }

    // The orders waiting for review, asked for before the orders tab's widgets exist, are what the tab lists.
    void awaitingReviewBeforeTheOrdersTabIsBuilt()
    {
        ShellFixture fixture(approvedSession, true, 60000);
        fixture.server.enqueue("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::neverAnswer());
        auto* orders = fixture.shell->findChild<OrdersScreen*>();
        QVERIFY(!orders->hasWidgets());

        fixture.shell->showAwaitingReview();
        QCOMPARE(fixture.shell->selectedTab(), int(HomeShell::orders));
        QCOMPARE(orders->statusFilter(), std::optional<QString>(QStringLiteral("submitted")));
        auto* filter = orders->findChild<QComboBox*>(QStringLiteral("statusFilter"));
        QVERIFY(filter);
        QCOMPARE(orderStatusFilters().at(filter->currentIndex()).status,
                 std::optional<QString>(QStringLiteral("submitted")));
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/orders"), 2);
        bool submitted = false;
        for (const RecordedRequest& request : fixture.server.requests()) {
            submitted = submitted
                || (request.path() == "/api/v1/warehouse/orders" && request.target.contains("status=submitted"));
        }
        QVERIFY(submitted);
    }

    // A refusal of a tab's first page that arrives before the tab's widgets exist is shown once they are built.
    void firstPageRefusedBeforeTheTabIsBuiltIsShown_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("stock") << int(HomeShell::inventory) << QByteArray("/api/v1/warehouse/products");
        QTest::newRow("orders") << int(HomeShell::orders) << QByteArray("/api/v1/warehouse/orders");
        QTest::newRow("returns") << int(HomeShell::returns) << QByteArray("/api/v1/warehouse/returns");
    }
    void firstPageRefusedBeforeTheTabIsBuiltIsShown()
    {
        QFETCH(int, tab);
        QFETCH(QByteArray, path);
        const QString refusal = QStringLiteral("لا تملك صلاحية العرض.");
        ShellFixture fixture(approvedSession, true, 60000);
        fixture.server.enqueue("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::neverAnswer());
        fixture.server.enqueue("GET", path, ScriptedAnswer::json(403, R"({"message":"لا تملك صلاحية العرض."})"));
        QWidget* screen = fixture.shell->findChild<QStackedWidget*>(QStringLiteral("homeTabs"))->widget(tab);
        const auto failureRead = [screen]() -> std::optional<QString> {
            if (auto* stock = qobject_cast<InventoryScreen*>(screen)) {
                return stock->errorText();
            }
            if (auto* orders = qobject_cast<OrdersScreen*>(screen)) {
                return orders->errorText();
            }
            return qobject_cast<ReturnsScreen*>(screen)->errorText();
        };
        // The refusal is read while the tab has no widgets.
        QTRY_COMPARE(failureRead(), std::optional<QString>(refusal));
        QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("errorText")));
        QVERIFY(!fixture.shell->hasAllTabs());

        fixture.shell->selectTab(tab);
        auto* text = screen->findChild<QLabel*>(QStringLiteral("errorText"));
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->text(), refusal);
        QCOMPARE(fixture.requestsTo(path), 1);
    }

    // The dashboard's first answer, its content or its refusal, is painted before the other tabs' widgets are
    // built, and they are built without waiting for the fallback.
    void dashboardAnswerIsPaintedBeforeTheOtherTabsAreBuilt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("painted");
        QTest::newRow("content") << 200 << QByteArray(R"({"recent_orders":[]})") << QStringLiteral("dashboardContent");
        QTest::newRow("refusal") << 403 << QByteArray(R"({"message":"لا تملك صلاحية العرض."})")
                                 << QStringLiteral("errorPage");
    }
    void dashboardAnswerIsPaintedBeforeTheOtherTabsAreBuilt()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, painted);
        ShellFixture fixture(approvedSession, true, 60000);
        fixture.server.enqueue("GET", "/api/v1/warehouse/dashboard", ScriptedAnswer::json(status, body));
        NamedPaints answerPaints(painted);
        int paintsBeforeTabs = -1;
        QObject::connect(fixture.shell, &HomeShell::tabsBuilt, [&] { paintsBeforeTabs = answerPaints.count; });
        QTRY_VERIFY(fixture.shell->hasAllTabs());
        QVERIFY2(paintsBeforeTabs >= 1, "the other tabs were built before the dashboard's answer was painted");
    }

    void workplaceLoadsTabsAtOnceAndShowsTheBadge()
    {
        ShellFixture fixture(approvedSession);
        QVERIFY(!fixture.shell->isPending());
        QCOMPARE(fixture.shell->selectedTab(), int(HomeShell::home));
        QCOMPARE(fixture.shell->header()->subtitleText(), QStringLiteral("إدارة الطلبات والمخزون • أحمد"));
        QTRY_COMPARE(fixture.shell->headerActions()->shownBadge(), QStringLiteral("9+"));
        // The dashboard and the orders tab both load when the shell is built, not when first shown.
        QTRY_VERIFY(fixture.requestsTo("/api/v1/warehouse/dashboard") >= 1);
        QTRY_VERIFY(fixture.requestsTo("/api/v1/warehouse/orders") >= 1);
        const RecordedRequest notifications = [&] {
            for (const RecordedRequest& r : fixture.server.requests()) {
                if (r.path() == "/api/v1/notifications") {
                    return r;
                }
            }
            return RecordedRequest{};
        }();
        QCOMPARE(notifications.header("authorization"), QByteArray("Bearer tok-1"));
    }

    void homeTabAgainReloadsTheDashboard()
    {
        ShellFixture fixture(approvedSession);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 1);
        auto* navigation = fixture.shell->findChild<BottomNavigation*>();
        QTest::mouseClick(navigation->button(HomeShell::orders), Qt::LeftButton);
        QCOMPARE(fixture.shell->selectedTab(), int(HomeShell::orders));
        QTest::mouseClick(navigation->button(HomeShell::home), Qt::LeftButton);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 2);
        QTest::mouseClick(navigation->button(HomeShell::home), Qt::LeftButton);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 3);
    }

    // Returning from the offers page reloads the dashboard; returning from the finance statement does not.
    void accountPagesAndDashboardReload()
    {
        ShellFixture fixture(approvedSession);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 1);
        fixture.shell->selectTab(HomeShell::account);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 1);

        auto openAndClose = [&](const char* card, const char* pageName) {
            QWidget* button = fixture.shell->findChild<QWidget*>(QString::fromLatin1(card));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            ui::PageFrame* page = ui::PageStack::top(fixture.shell);
            QVERIFY(page);
            QCOMPARE(page->geometry(), fixture.window.rect());
            QCOMPARE(page->objectName(), QString::fromLatin1(pageName));
            emit page->backRequested();
            QTRY_VERIFY(!ui::PageStack::top(fixture.shell));
        };
        // The page's own request may still be on its way when the page closes.
        openAndClose("financeCard", "financeStatementScreen");
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/finance/statement"), 1);
        openAndClose("offersCard", "offersScreen");
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/offers"), 1);
        QTRY_VERIFY(fixture.requestsTo("/api/v1/warehouse/dashboard") >= 2);
        // A reload after the finance page would have been sent before the one after the offers page.
        QVERIFY(fixture.server.waitForAnswers());
        QCOMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 2);
    }

    void returnsTabLoadsWithTheShell()
    {
        ShellFixture fixture(approvedSession);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/returns"), 1);
        fixture.shell->selectTab(HomeShell::returns);
        QVERIFY(fixture.shell->findChild<QWidget*>(QStringLiteral("returnsScreen"))->isVisible());
        // The home tab reloads the dashboard when chosen again; a reload of the returns would have come first.
        fixture.shell->selectTab(HomeShell::home);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/dashboard"), 2);
        QVERIFY(fixture.server.waitForAnswers());
        QCOMPARE(fixture.requestsTo("/api/v1/warehouse/returns"), 1);
    }

    // With the keyboard on the tab bar, F5 reloads the tab shown and Ctrl+F goes to its search when it has one.
    void keysOnTheTabBarActOnTheTabShown()
    {
        ShellFixture fixture(approvedSession);
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/products"), 1);
        fixture.shell->selectTab(HomeShell::inventory);
        auto* tabButton = fixture.shell->findChild<QWidget*>(QStringLiteral("tabButton1"));
        tabButton->setFocus();
        QTest::keyClick(tabButton, Qt::Key_F5);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/products"), 2);
        QTest::keyClick(tabButton, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("searchInput"));

        fixture.shell->selectTab(HomeShell::returns);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/returns"), 1);
        tabButton->setFocus();
        QTest::keyClick(tabButton, Qt::Key_F5);
        QTRY_COMPARE(fixture.requestsTo("/api/v1/warehouse/returns"), 2);
        // The returns tab has no search: Ctrl+F leaves the keyboard where it was.
        QTest::keyClick(tabButton, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), tabButton);

        // The account tab does not reload: the F5 it hands back is let go, not passed to it again.
        fixture.shell->selectTab(HomeShell::account);
        tabButton->setFocus();
        QTest::keyClick(tabButton, Qt::Key_F5);
        QCOMPARE(QApplication::focusWidget(), tabButton);
        QCOMPARE(fixture.requestsTo("/api/v1/warehouse/returns"), 2);
    }

    // The badge counts again once the inbox closes, so what was read there disappears from it.
    void badgeReloadsWhenTheInboxCloses()
    {
        ShellFixture fixture(approvedSession);
        QTRY_COMPARE(fixture.shell->headerActions()->shownBadge(), QStringLiteral("9+"));
        QTest::mouseClick(fixture.shell->findChild<QToolButton*>(QStringLiteral("notificationsButton")), Qt::LeftButton);
        ui::PageFrame* inbox = ui::PageStack::top(fixture.shell);
        QVERIFY(inbox);
        QCOMPARE(inbox->objectName(), QStringLiteral("notificationsInbox"));
        QTRY_COMPARE(fixture.requestsTo("/api/v1/notifications"), 2);
        fixture.server.route("GET", "/api/v1/notifications", ScriptedAnswer::json(200, R"({"unread_count":0})"));
        emit inbox->backRequested();
        QTRY_COMPARE(fixture.requestsTo("/api/v1/notifications"), 3);
        QTRY_COMPARE(fixture.shell->headerActions()->shownBadge(), QString());
        QCOMPARE(fixture.shell->headerActions()->unreadCount(), qint64(0));
    }

    // A slow count asked before "قراءة الكل" must not bring the old number back after the newer count.
    void badgeShowsTheNewestCountOnly()
    {
        ShellFixture fixture(approvedSession);
        HeaderActions* actions = fixture.shell->headerActions();
        QTRY_COMPARE(actions->shownBadge(), QStringLiteral("9+"));
        const int before = fixture.requestsTo("/api/v1/notifications");
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"unread_count":5})");
        slow.delayBeforeHeadersMs = 300;
        fixture.server.enqueue("GET", "/api/v1/notifications", slow);
        fixture.server.enqueue("GET", "/api/v1/notifications", ScriptedAnswer::json(200, R"({"unread_count":0})"));
        actions->reloadUnreadCount();
        QTRY_COMPARE(fixture.requestsTo("/api/v1/notifications"), before + 1);
        actions->reloadUnreadCount();
        QTRY_COMPARE(actions->shownBadge(), QString());
        // The slow count of 5 reaches the shell before the check.
        QVERIFY(fixture.server.waitForAnswers());
        QCOMPARE(actions->shownBadge(), QString());
        QCOMPARE(actions->unreadCount(), qint64(0));
    }

    void accountTabNames_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("warehouseLine");
        QTest::addColumn<QString>("teamName");
        QTest::newRow("named") << QString::fromUtf8(approvedSession) << "مذخر الرافدين"
                               << "مذخر الرافدين";
        QTest::newRow("unnamed") << QString::fromUtf8(unnamedSession) << "حساب مذخر معتمد"
                                 << "المذخر";
    }
    void accountTabNames()
    {
        QFETCH(QString, session);
        QFETCH(QString, warehouseLine);
        QFETCH(QString, teamName);
        const UserSession user = sessionFrom(session.toUtf8().constData());
        QCOMPARE(AccountTab::warehouseLine(user), warehouseLine);
        QCOMPARE(AccountTab::teamOrganizationName(user), teamName);
    }

    void signOutFromTheAccountTab()
    {
        ShellFixture fixture(approvedSession);
        fixture.shell->selectTab(HomeShell::account);
        auto* button = fixture.shell->findChild<QWidget*>(QStringLiteral("signOutButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fixture.signOuts, 1);
    }

    // The banner under the header shows the last scanned code; the workplace that goes at the end of a session
    // takes it along, so the next user starts with none.
    void scannedCodeEndsWithTheWorkplace()
    {
        {
            ShellFixture fixture(approvedSession);
            ScannedBarcodeHolder::instance().publish(QStringLiteral("6281000000017"));
            auto* banner = fixture.shell->findChild<QWidget*>(QStringLiteral("scannedBarcodeBanner"));
            QVERIFY(banner && banner->isVisible());
            delete fixture.shell;
            QVERIFY(!ScannedBarcodeHolder::instance().value());
        }
        ShellFixture next(approvedSession);
        QVERIFY(!next.shell->findChild<QWidget*>(QStringLiteral("scannedBarcodeBanner"))->isVisible());
    }

    void pendingWarehouseShowsThePendingScreen()
    {
        ShellFixture fixture(pendingSession);
        QVERIFY(fixture.shell->isPending());
        QCOMPARE(fixture.shell->header()->subtitleText(), QStringLiteral("بانتظار الاعتماد • أحمد"));
        auto* title = fixture.shell->findChild<QLabel*>(QStringLiteral("pendingTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("حساب المذخر قيد المراجعة"));
        // Nothing that reads exists, so nothing can be sent later either.
        QVERIFY(!fixture.shell->warehouseService());
        QVERIFY(!fixture.shell->findChild<DashboardScreen*>());
        QCOMPARE(fixture.server.requestCount(), 0);
        QTest::mouseClick(fixture.shell->findChild<QToolButton*>(QStringLiteral("signOutButton")), Qt::LeftButton);
        QCOMPARE(fixture.signOuts, 1);
    }

    void shellFollowsASessionUnlessTokenOrWarehouseChange()
    {
        ShellFixture fixture(approvedSession);
        // The service now reports other names for the same account and warehouse.
        const UserSession renamed = sessionFrom(R"({"token":"tok-1","user":{"id":17,"name":"أحمد كريم"},
            "approval":{"organizations":[{"id":5,"type":"warehouse","status":"approved","name":"مذخر دجلة"}]}})");
        QVERIFY(fixture.shell->canShow(renamed));
        fixture.shell->setSession(renamed);
        QCOMPARE(fixture.shell->header()->subtitleText(), QStringLiteral("إدارة الطلبات والمخزون • أحمد كريم"));
        // The account tab, built after the dashboard's first frame, shows the session as it is by then.
        QTRY_VERIFY(fixture.shell->hasAllTabs());
        QCOMPARE(fixture.shell->findChild<QLabel*>(QStringLiteral("accountName"))->text(), renamed.name);
        QCOMPARE(fixture.shell->findChild<QLabel*>(QStringLiteral("accountWarehouse"))->text(),
                 QStringLiteral("مذخر دجلة"));
        QVERIFY(!fixture.shell->canShow(sessionFrom(pendingSession)));
        QVERIFY(!fixture.shell->canShow(renamed.withToken(QStringLiteral("tok-2"))));
    }
};

QTEST_MAIN(TestHomeShell)
#include "tst_HomeShell.moc"
