#include "DemoService.h"
#include "core/TransportErrors.h"
#include "offline/OfflineBanner.h"
#include "offline/ReachabilityMonitor.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/PlatformServices.h"
#include "service/WarehouseService.h"
#include "session/SessionStore.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/FakeConnectivity.h"
#include "support/FakeGeolocation.h"
#include "support/FakeSecureStore.h"
#include "support/ProgramRun.h"
#include "support/TaskOutcome.h"
#include "ui/PageStack.h"
#include "ui/TransientMessage.h"
#include "ui/Theme.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrdersScreen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;
using Screen = AppRoot::Screen;

namespace {

const QString savedDataPrefix = QStringLiteral("وضع القراءة دون اتصال: عرض ");
const QString refusal = QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً.");

QStringList metricValues(DashboardScreen& dashboard)
{
    QStringList values;
    for (QWidget* tile : dashboard.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^metric_")))) {
        if (auto* value = tile->findChild<QLabel*>(QStringLiteral("metricValue"))) {
            values.append(tile->objectName() + QLatin1Char('=') + value->text());
        }
    }
    // A reload builds new tiles while the old ones may still await deletion.
    values.removeDuplicates();
    values.sort();
    return values;
}

QList<qint64> orderIds(const OrdersScreen& orders)
{
    QList<qint64> ids;
    for (const OrderSummary& order : orders.orders()) {
        ids.append(order.id);
    }
    return ids;
}

// The API requests the service has logged, answered or not (a stopped service logs status 0).
Json requestLog(const DemoService& demo)
{
    return demo.control("GET", "/requests").json.value("requests", Json::array());
}

int writesLogged(const Json& log, qint64 fromSeq)
{
    int writes = 0;
    for (const Json& entry : log) {
        if (entry.value("seq", 0) > fromSeq && entry.value("method", std::string()) != "GET" &&
            entry.value("method", std::string()) != "HEAD") {
            ++writes;
        }
    }
    return writes;
}

qint64 lastSeq(const Json& log)
{
    return log.empty() ? 0 : log.back().value("seq", qint64(0));
}

} // namespace

// The whole signed-in program against the real demo service, which then stops answering: what was read stays
// on screen from the offline cache, and writing is refused before anything is sent.
class TestWarehouseOfflineEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        ServerCircuitBreaker::instance().reset();
    }

    void stoppedServiceShowsSavedDataAndRefusesWrites()
    {
        DemoService demo;
        QVERIFY(demo.start());
        ProgramRun run(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(demo.apiPort()));
        std::unique_ptr<AppRoot> program = run.start();
        AppRoot& root = *program;
        // The manager's warehouse has a verified location: the location gate opens the workplace.
        HomeShell* shell = ProgramRun::signInToWorkplace(root, QString::fromLatin1(DemoService::kManagerPhone),
                                                         QString::fromLatin1(DemoService::kManagerPassword));
        QVERIFY(shell);
        DashboardScreen* dashboard = shell->dashboard();
        // The tabs behind the dashboard are built right after its first frame.
        QTRY_VERIFY(shell->hasAllTabs());
        auto* orders = shell->findChild<OrdersScreen*>();
        QVERIFY(dashboard && orders);
        QTRY_VERIFY_WITH_TIMEOUT(dashboard->snapshot().has_value() && !dashboard->isLoading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading() && !orders->orders().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(root.reachability()->isReachable(), 5000);
        QCOMPARE(root.banner()->text(), QString());
        const QStringList metricsOnline = metricValues(*dashboard);
        QVERIFY(!metricsOnline.isEmpty());
        const QList<qint64> idsOnline = orderIds(*orders);

        // A confirmed order, opened once while online so that its page is saved too.
        qint64 confirmedId = 0;
        for (const OrderSummary& order : orders->orders()) {
            if (order.status == QLatin1String("confirmed") || order.status == QLatin1String("partially_confirmed")) {
                confirmedId = order.id;
                break;
            }
        }
        QVERIFY2(confirmedId != 0, "the first page of orders holds no confirmed order");
        shell->selectTab(HomeShell::orders);
        orders->openOrder(confirmedId);
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->order().has_value() && !page->isBusy(), 10000);
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("actionButton")));
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::PageStack::top(orders), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading() && !dashboard->isLoading(), 10000);

        const qint64 seqBeforeStop = lastSeq(requestLog(demo));
        QCOMPARE(demo.control("POST", "/stop", Json{{"how", "close"}}).status, 200);

        shell->selectTab(HomeShell::home);
        dashboard->setFocus();
        QTest::keyClick(dashboard, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->isLoading(), 10000);
        QVERIFY(dashboard->snapshot().has_value());
        QVERIFY(!dashboard->errorText().has_value());
        QCOMPARE(metricValues(*dashboard), metricsOnline);
        QTRY_VERIFY2_WITH_TIMEOUT(root.banner()->text().startsWith(savedDataPrefix), qPrintable(root.banner()->text()),
                                  5000);
        QVERIFY(root.banner()->isVisible());
        // The reload really went to the service and found it stopped: the log holds it unanswered.
        bool unansweredRead = false;
        for (const Json& entry : requestLog(demo)) {
            unansweredRead |= entry.value("seq", qint64(0)) > seqBeforeStop && entry.value("status", -1) == 0;
        }
        QVERIFY(unansweredRead);

        shell->selectTab(HomeShell::orders);
        orders->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!orders->isLoading(), 10000);
        QVERIFY(!orders->errorText().has_value());
        QCOMPARE(orderIds(*orders), idsOnline);
        QVERIFY2(root.banner()->text().startsWith(savedDataPrefix), qPrintable(root.banner()->text()));

        // The saved order opens; its step is refused here and never reaches the service.
        orders->openOrder(confirmedId);
        page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(orders));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->order().has_value() && !page->isBusy(), 10000);
        auto* action = page->findChild<QPushButton*>(QStringLiteral("actionButton"));
        QVERIFY(action);
        const qint64 seqBeforeWrite = lastSeq(requestLog(demo));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("order step failed:.*") +
                                                              QRegularExpression::escape(refusal)));
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 10000);
        // The page that tried the step says why it did not happen.
        QVERIFY(ui::TransientMessage::current(page));
        QCOMPARE(ui::TransientMessage::current(page)->text(), refusal);

        const auto direct = runTask(shell->warehouseService()->startPreparingOrder(confirmedId, QString()));
        const auto refused = direct.errorAs<TransportError>();
        QVERIFY(refused.has_value());
        QCOMPARE(refused->message(), refusal);

        // Both refusals above have ended: a write that went out would have reached the service's log first.
        QCOMPARE(writesLogged(requestLog(demo), seqBeforeWrite), 0);
        QCOMPARE(writesLogged(requestLog(demo), seqBeforeStop), 0);
        emit page->backRequested();
        QTRY_VERIFY_WITH_TIMEOUT(!ui::PageStack::top(orders), 5000);

        // Nothing changed on the service: the order is still confirmed once it answers again.
        QCOMPARE(demo.control("POST", "/resume").status, 200);
        const std::string token = demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        const auto detail = demo.api("GET", "/warehouse/orders/" + std::to_string(confirmedId), std::nullopt, token);
        QCOMPARE(detail.status, 200);
        const Json& body = detail.json.contains("data") ? detail.json["data"] : detail.json;
        const std::string status = body.value("status", std::string());
        QVERIFY2(status == "confirmed" || status == "partially_confirmed", status.c_str());
    }
};

QTEST_MAIN(TestWarehouseOfflineEndToEnd)
#include "tst_WarehouseOfflineEndToEnd.moc"
