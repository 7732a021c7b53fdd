#include "DemoService.h"
#include "offline/OfflineBanner.h"
#include "offline/ReachabilityMonitor.h"
#include "offline/ServerCircuitBreaker.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/ProgramRun.h"
#include "support/TimedKeys.h"
#include "ui/PageStack.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrdersScreen.h"
#include "warehouse/scanning/ScannedBarcodeBanner.h"
#include "warehouse/scanning/ScannedBarcodeHolder.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;
using Screen = AppRoot::Screen;

namespace {

const QString savedDataPrefix = QStringLiteral("وضع القراءة دون اتصال: عرض ");
const QString pharmacistPhone = QStringLiteral("07702345678");
const QString pharmacistPassword = QStringLiteral("Zainab@2025");

QStringList recordFiles(const QString& directory)
{
    return QDir(directory).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

} // namespace

// Two staff members one after the other in one program, as on a shared warehouse desk: the first reads, scans and
// works offline, signs out; the second signs in and then loses the service. Nothing of the first session reaches
// the second: not its saved answers (gone from the disk with the sign-out), not its offline banner, not its scan.
class TestNextUserEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        // The breaker's window is passed by moving its clock, not by waiting it out.
        ServerCircuitBreaker::instance().reset();
        ServerCircuitBreaker::instance().setClock(m_breakerClock);
    }

    void cleanupTestCase()
    {
        ServerCircuitBreaker::instance().setClock(Clock::system());
        ServerCircuitBreaker::instance().reset();
    }

    void secondUserSeesNothingOfTheFirst()
    {
        DemoService demo;
        QVERIFY(demo.start());
        ProgramRun run(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(demo.apiPort()), ProgramRun::CachePurge::real);
        std::unique_ptr<AppRoot> root = run.start();

        // The manager reads the workplace and one order, and scans a product with the gun.
        HomeShell* shell = ProgramRun::signInToWorkplace(*root, QString::fromLatin1(DemoService::kManagerPhone),
                                                         QString::fromLatin1(DemoService::kManagerPassword));
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(root->reachability()->isReachable(), 5000);
        // The tabs behind the dashboard are built right after its first frame.
        QTRY_VERIFY(shell->hasAllTabs());
        auto* orders = shell->findChild<OrdersScreen*>();
        QVERIFY(orders);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading() && !orders->orders().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shell->dashboard()->snapshot().has_value() && !shell->dashboard()->isLoading(),
                                 10000);
        const qint64 orderId = orders->orders().first().id;
        shell->selectTab(HomeShell::orders);
        orders->openOrder(orderId);
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->order().has_value() && !page->isBusy(), 10000);
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::PageStack::top(orders), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 10000);

        const QString code = QStringLiteral("6260000000017");
        shell->selectTab(HomeShell::home);
        QApplication::setActiveWindow(root.get());
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        shell->findChild<QToolButton*>(QStringLiteral("scanButton"))->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        TimedKeys().gun(code);
        QTRY_COMPARE(shell->findChild<ScannedBarcodeBanner*>()->shownText(), QStringLiteral("تم مسح الباركود: ") + code);
        // The scan started the stock tab's search at once; it ends before the service goes away, or its failure
        // would be the last read the banner reports instead of the order's saved answer.
        InventoryScreen* managerInventory = shell->findChild<InventoryScreen*>();
        QVERIFY(managerInventory);
        QTRY_VERIFY_WITH_TIMEOUT(!managerInventory->isLoading(), 10000);

        // The service goes away: the order comes from the manager's saved answers, and the banner says so.
        QCOMPARE(demo.control("POST", "/stop", Json{{"how", "close"}}).status, 200);
        shell->selectTab(HomeShell::orders);
        orders->openOrder(orderId);
        page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->order().has_value() && !page->isBusy(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(root->banner()->text().startsWith(savedDataPrefix),
                                  qPrintable(root->banner()->text()), 5000);
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::PageStack::top(orders), 5000);
        // Every read of the manager's has ended before the sign-out (the scan's stock search among them): a read
        // still under way when the session ends reports its offline state after the sign-in screen has reset it.
        QTRY_VERIFY_WITH_TIMEOUT(!managerInventory->isLoading() && !orders->isLoading() &&
                                     !shell->dashboard()->isLoading(),
                                 10000);
        const QStringList managerRecords = recordFiles(run.cacheDirectory());
        QVERIFY(!managerRecords.isEmpty());

        // The manager signs out with the service still away: the sign-out ends here and purges the saved answers.
        root->signOut();
        QTRY_COMPARE_WITH_TIMEOUT(root->screen(), Screen::signIn, 10000);
        QTRY_VERIFY(!root->findChild<HomeShell*>());
        for (const QString& file : recordFiles(run.cacheDirectory())) {
            QVERIFY2(!managerRecords.contains(file), qPrintable(file));
        }
        QVERIFY2(!root->banner()->text().startsWith(savedDataPrefix), qPrintable(root->banner()->text()));
        QCOMPARE(ScannedBarcodeHolder::instance().value(), std::nullopt);

        // The service is back, the breaker's window has passed, and the pharmacist signs in.
        QCOMPARE(demo.control("POST", "/resume").status, 200);
        m_breakerClock->advance(ServerCircuitBreaker::openWindow + std::chrono::seconds(1));
        shell = ProgramRun::signInToWorkplace(*root, pharmacistPhone, pharmacistPassword);
        QVERIFY(shell);
        QVERIFY2(!root->banner()->text().startsWith(savedDataPrefix), qPrintable(root->banner()->text()));
        QCOMPARE(shell->findChild<ScannedBarcodeBanner*>()->shownText(), QString());
        // The tabs behind the dashboard are built right after its first frame.
        QTRY_VERIFY(shell->hasAllTabs());
        auto* inventory = shell->findChild<InventoryScreen*>();
        QVERIFY(inventory);
        QCOMPARE(inventory->searchText(), QString());
        orders = shell->findChild<OrdersScreen*>();
        QVERIFY(orders);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading() && !orders->orders().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->dashboard()->isLoading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!inventory->isLoading(), 10000);
        QCOMPARE(inventory->searchText(), QString());
        // Reads are served online again, and the monitor sees the service back.
        QTRY_COMPARE_WITH_TIMEOUT(root->banner()->text(), QString(), 10000);

        // The service goes away again. The order the manager read was never read by the pharmacist: nothing
        // saved answers it.
        QCOMPARE(demo.control("POST", "/stop", Json{{"how", "close"}}).status, 200);
        shell->selectTab(HomeShell::orders);
        orders->openOrder(orderId);
        page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 10000);
        QVERIFY(!page->order().has_value());
        QTRY_VERIFY2_WITH_TIMEOUT(!root->banner()->text().isEmpty(), "no banner", 5000);
        QVERIFY2(!root->banner()->text().startsWith(savedDataPrefix), qPrintable(root->banner()->text()));
        for (const QString& file : recordFiles(run.cacheDirectory())) {
            QVERIFY2(!managerRecords.contains(file), qPrintable(file));
        }
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::PageStack::top(orders), 5000);
    }

private:
    std::shared_ptr<ManualClock> m_breakerClock = std::make_shared<ManualClock>(Clock::system()->now());
};

QTEST_MAIN(TestNextUserEndToEnd)
#include "tst_NextUserEndToEnd.moc"
