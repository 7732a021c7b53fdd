/*
 * Drives the orders and dashboard screens against a locally started demo service. It signs in as
 * the manager, opens the submitted orders, confirms the first one through its fulfilment page and
 * checks the dashboard's waiting-review count. The two screens share one WarehouseService, and the
 * orders screen is given a callback that reloads the dashboard. That callback is how the dashboard
 * picks up the change after the page is closed. Reads pass through an offline cache kept in a
 * temporary directory.
 */
#include "DemoService.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrdersScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;

namespace {

// Hands back the same token every time as an already finished coroutine, so requests never need a
// real secure store.
QCoro::Task<std::optional<QString>> storedToken(QString token)
{
    co_return std::optional<QString>(token);
}

// Yields an empty string when the tile is absent, which toInt turns into 0.
QString metricValue(DashboardScreen& dashboard, const QString& key)
{
    auto* tile = dashboard.findChild<QWidget*>("metric_" + key);
    return tile ? tile->findChild<QLabel*>("metricValue")->text() : QString();
}

} // namespace

// The screens against the real demo service: a submitted order is confirmed and the dashboard follows.
class TestWarehouseEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void confirmingASubmittedOrderMovesItOnAndChangesTheDashboard()
    {
        ui::Theme::apply(*qApp);
        demo::test::DemoService demo;
        QVERIFY(demo.start());
        const QString token = QString::fromStdString(
            demo.signIn(demo::test::DemoService::kManagerPhone, demo::test::DemoService::kManagerPassword));
        QVERIFY(!token.isEmpty());
        const TokenSource tokenSource = [token] { return storedToken(token); };

        // A fresh directory per run means the cache starts empty and cannot serve data saved by
        // earlier runs.
        QTemporaryDir directory;
        ServerCircuitBreaker circuit;
        auto cache = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSource, Clock::system(),
                                                         directory.path());
        WarehouseService service(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(demo.apiPort()),
                                 OfflineReadClient::createShared(cache, &circuit), tokenSource);

        QWidget window;
        window.resize(1440, 900);
        // The dashboard stays hidden but still loads, so its metrics can be read while the orders
        // screen fills the window.
        auto* dashboard = new DashboardScreen(service, {}, &window);
        dashboard->hide();
        auto* orders = new OrdersScreen(
            service, [dashboard] { dashboard->reload(); }, &window);
        orders->resize(window.size());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(dashboard->snapshot().has_value() && !dashboard->isLoading(), 10000);
        const int waitingBefore = metricValue(*dashboard, "orders_waiting_review").toInt();
        QVERIFY(waitingBefore > 0);

        auto* filter = orders->findChild<QComboBox*>("statusFilter");
        // setCurrentIndex does not emit activated, so the signal is raised by hand to run the
        // screen's filter handler; entry 1 must be the submitted filter, as the next check
        // confirms.
        filter->setCurrentIndex(1);
        emit filter->activated(1);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading() && !orders->orders().isEmpty(), 10000);
        QCOMPARE(orders->orders().first().status, QStringLiteral("submitted"));

        auto* list = orders->findChild<QListView*>("ordersList");
        // Clicking the first row pushes its fulfilment page onto the orders screen's page stack.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->order().has_value(), 10000);
        // Supply what the stock allows, at least one piece of the first line so the order is not rejected.
        for (const OrderLine& line : page->lines()) {
            auto* input = page->findChild<QLineEdit*>(QStringLiteral("quantity_%1").arg(line.id));
            QVERIFY(input);
            // For example, requesting 5 with 3 in stock enters 3, and requesting 2 with 10 in
            // stock enters 2.
            input->setText(QString::number(qMin(line.requestedQuantity, line.availableStock)));
        }
        QTest::mouseClick(page->findChild<QPushButton*>("actionButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy() && page->order().has_value(), 10000);
        const QString status = page->findChild<QLabel*>("statusLine")->text();
        QVERIFY2(status != QStringLiteral("الحالة: بانتظار مراجعة الكميات"), qPrintable(status));
        // Once the step has gone through, the page shows no quantity inputs.
        QVERIFY(!page->findChild<QLineEdit*>());

        // Closing the page runs the reload callback; with 4 orders waiting before, the count must
        // reach 3.
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->isLoading() &&
                                     metricValue(*dashboard, "orders_waiting_review").toInt() == waitingBefore - 1,
                                 10000);
        // The test ends only once the orders list has also finished reloading.
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 10000);
    }
};

QTEST_MAIN(TestWarehouseEndToEnd)
#include "tst_WarehouseEndToEnd.moc"
