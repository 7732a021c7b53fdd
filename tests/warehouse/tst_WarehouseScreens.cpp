#include "WarehouseFixture.h"
#include "support/LoopbackHttpServer.h"
#include "ui/BusyButton.h"
#include "ui/PageStack.h"
#include "ui/PullToRefresh.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/orders/OrdersScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace talvo;
using namespace talvo::test;

namespace {

const QByteArray dashboardPath = "/api/v1/warehouse/dashboard";
const QByteArray ordersPath = "/api/v1/warehouse/orders";
const QByteArray orderPath = "/api/v1/warehouse/orders/9";

QByteArray recentOrders(int count)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 1; i <= count; ++i) {
        list.push_back({{"id", i},
                        {"order_number", "ORD-" + std::to_string(i)},
                        {"status", "submitted"},
                        {"total_iqd", i * 1000},
                        {"pharmacy", {{"name_ar", "صيدلية " + std::to_string(i)}}}});
    }
    return QByteArray::fromStdString(list.dump());
}

QString labelText(QWidget* parent, const QString& name)
{
    auto* label = parent->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

QWidget* currentPage(QWidget* screen, const QString& stackName)
{
    return screen->findChild<QStackedWidget*>(stackName)->currentWidget();
}

QByteArray submittedOrder(const QByteArray& lines, const QByteArray& notes = "null")
{
    return R"({"id":9,"order_number":"ORD-9","status":"submitted","total_iqd":125000,"warehouse_notes":)" + notes +
           R"(,"pharmacy":{"name_ar":"صيدلية الشفاء","address":"بغداد"},"items":)" + lines + "}";
}

const QByteArray twoLines =
    R"([{"id":11,"requested_quantity":10,"confirmed_quantity":4,"product":{"name_ar":"أموكسيسيلين"},
    "warehouse_product":{"available_quantity":50}},{"id":12,"quantity":3,"product":{"trade_name_ar":"بنادول"}}])";

} // namespace

// The dashboard, the orders tab and the order screen against a loopback service through the real client stack.
class TestWarehouseScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void dashboardTiles_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("title");
        QTest::newRow("no metrics, no warehouse")
            << QByteArray(R"({"recent_orders":[]})") << QStringList({"0", "0", "0", "0", "0", "0 د.ع"}) << "المذخر";
        QTest::newRow("mistyped and extra metrics")
            << QByteArray(R"({"warehouse":{"name_ar":"مذخر الرافدين"},"metrics":{"extra":9,"orders_waiting_review":"17",
                "orders_in_preparation":17.0,"orders_ready_for_delivery":null,"low_stock_items":3,
                "available_products":250,"today_sales_iqd":100000}})")
            << QStringList({"17", "0", "0", "3", "250", "100,000 د.ع"}) << "مذخر الرافدين";
    }

    void dashboardTiles()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, values);
        QFETCH(QString, title);
        WarehouseFixture f;
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(200, body));
        DashboardScreen screen(f.service, {});
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("contentPage"));
        QCOMPARE(labelText(&screen, "warehouseName"), title);
        const QStringList keys{"orders_waiting_review", "orders_in_preparation", "orders_ready_for_delivery",
                               "low_stock_items",       "available_products",    "today_sales_iqd"};
        QStringList shown;
        for (const QString& key : keys) {
            shown << labelText(screen.findChild<QWidget*>("metric_" + key), "metricValue");
        }
        QCOMPARE(shown, values);
        QVERIFY(!screen.findChild<QWidget*>("metric_extra"));
        QVERIFY(screen.findChild<QWidget*>("recentOrdersEmpty"));
        QCOMPARE(labelText(&screen, "emptyTitle"), QStringLiteral("لا توجد طلبات حالياً"));
        QVERIFY(screen.findChild<QWidget*>("metricsHeading") && screen.findChild<QWidget*>("recentOrdersHeading"));
    }

    void dashboardShowsFiveOfEightRecentOrdersAndItsActions()
    {
        WarehouseFixture f;
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(200, R"({"recent_orders":)" + recentOrders(8) + "}"));
        QStringList actions;
        DashboardScreen screen(
            f.service, {[&] { actions << "inventory"; }, [&] { actions << "orders"; }, [&] { actions << "offers"; }});
        QTRY_VERIFY(!screen.isLoading());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(screen.findChild<QWidget*>(QStringLiteral("recentOrder_%1").arg(i)));
        }
        QVERIFY(!screen.findChild<QWidget*>("recentOrder_5"));
        QWidget* first = screen.findChild<QWidget*>("recentOrder_0");
        QCOMPARE(labelText(first, "orderTitle"), QStringLiteral("ORD-1"));
        QCOMPARE(labelText(first, "orderSubtitle"), QStringLiteral("صيدلية 1 • بانتظار المراجعة"));
        QCOMPARE(labelText(first, "orderTotal"), QStringLiteral("1,000 د.ع"));
        QCOMPARE(labelText(first, "packingChip"), QStringLiteral("بانتظار التجهيز"));
        for (const char* name : {"ordersButton", "inventoryButton", "offersButton", "showAllOrdersButton"}) {
            QTest::mouseClick(screen.findChild<QPushButton*>(name), Qt::LeftButton);
        }
        QCOMPARE(actions, QStringList({"orders", "inventory", "offers", "orders"}));
    }

    void dashboardErrorPanelRetryAndKeptContent()
    {
        WarehouseFixture f;
        f.server.enqueue("GET", dashboardPath, ScriptedAnswer::json(422, R"({"message":"لا تملك صلاحية."})"));
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(200, R"({"metrics":{"low_stock_items":5}})"));
        DashboardScreen screen(f.service, {});
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("errorPage"));
        QCOMPARE(labelText(&screen, "errorTitle"), QStringLiteral("تعذر تحميل لوحة المذخر"));
        QCOMPARE(labelText(&screen, "errorText"), QStringLiteral("لا تملك صلاحية."));

        QTest::mouseClick(screen.findChild<QPushButton*>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("contentPage"));
        QTRY_VERIFY(!screen.isLoading());

        // A later failure, by the refresh control or by F5, leaves the figures that were shown.
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(422, R"({"message":"عطل"})"));
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(f.requestsTo("GET", dashboardPath).size(), 3);
        QTRY_VERIFY(!screen.isLoading());
        QTest::keyClick(&screen, Qt::Key_F5);
        QTRY_COMPARE(f.requestsTo("GET", dashboardPath).size(), 4);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("contentPage"));
        QCOMPARE(labelText(screen.findChild<QWidget*>("metric_low_stock_items"), "metricValue"), QStringLiteral("5"));
        QCOMPARE(screen.errorText().value_or(QString()), QStringLiteral("عطل"));
    }

    void dashboardFirstLoadFailingWithoutServiceMessageStillShowsAPanel()
    {
        WarehouseFixture f;
        f.server.route("GET", dashboardPath, ScriptedAnswer::closeWithoutAnswer());
        DashboardScreen screen(f.service, {});
        QTRY_VERIFY(!screen.isLoading());
        QVERIFY(!screen.errorText());
        QCOMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("errorPage"));
        QVERIFY(!labelText(&screen, "errorText").isEmpty());

        f.circuit.reset();
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(200, "{}"));
        QTest::mouseClick(screen.findChild<QPushButton*>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("contentPage"));
    }

    void ordersFilterQuery_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("all") << 0 << QByteArray("/api/v1/warehouse/orders");
        QTest::newRow("submitted") << 1 << QByteArray("/api/v1/warehouse/orders?status=submitted");
        QTest::newRow("partially") << 3 << QByteArray("/api/v1/warehouse/orders?status=partially_confirmed");
        QTest::newRow("preparing") << 4 << QByteArray("/api/v1/warehouse/orders?status=preparing");
    }

    void ordersFilterQuery()
    {
        QFETCH(int, entry);
        QFETCH(QByteArray, target);
        WarehouseFixture f;
        f.server.route("GET", ordersPath, ScriptedAnswer::json(200, R"({"data":[]})"));
        OrdersScreen screen(f.service, {});
        QTRY_VERIFY(!screen.isLoading());
        auto* filter = screen.findChild<QComboBox*>("statusFilter");
        // Choose another entry first so that choosing "all" is a real change.
        filter->setCurrentIndex(2);
        emit filter->activated(2);
        QTRY_COMPARE(f.server.requestCount(), 2);
        filter->setCurrentIndex(entry);
        emit filter->activated(entry);
        QTRY_COMPARE(f.server.requestCount(), 3);
        QCOMPARE(f.server.requests().last().target, target);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "ordersStack")->objectName(), QStringLiteral("emptyPage"));
        QCOMPARE(labelText(&screen, "emptyText"), QStringLiteral("لا توجد طلبات بهذه الحالة."));
    }

    void ordersRowsErrorAndKeptOrders()
    {
        WarehouseFixture f;
        f.server.enqueue("GET", ordersPath,
                         ScriptedAnswer::json(200, R"({"data":[{"id":3,"order_number":"ORD-3","status":"submitted",
                             "total_iqd":250000,"pharmacy":{"name_ar":"صيدلية النور"}},
                             {"id":4,"order_number":"ORD-4","status":"confirmed","packing_status":"ready"}]})"));
        OrdersScreen screen(f.service, {});
        QTRY_VERIFY(!screen.isLoading());
        auto* list = screen.findChild<QListView*>("ordersList");
        QCOMPARE(currentPage(&screen, "ordersStack"), list);
        QCOMPARE(list->model()->index(0, 0).data().toString(),
                 QStringLiteral("ORD-3\nصيدلية النور\nبانتظار مراجعة الكميات • بانتظار التجهيز • 250000 د.ع"));
        QCOMPARE(list->model()->index(1, 0).data().toString(),
                 QStringLiteral("ORD-4\nصيدلية\nمؤكد بالكامل • جاهز للمندوب • 0 د.ع"));

        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(403, R"({"message":"غير مسموح."})"));
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(screen.errorText().value_or(QString()), QStringLiteral("غير مسموح."));
        QCOMPARE(currentPage(&screen, "ordersStack")->objectName(), QStringLiteral("errorText"));
        QCOMPARE(labelText(&screen, "errorText"), QStringLiteral("غير مسموح."));

        // A member of the wrong type is no service message: the last orders come back, nothing is said.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, R"({"data":[{"pharmacy":"x"}]})"));
        QTest::keyClick(list, Qt::Key_F5);
        QTRY_COMPARE(f.server.requestCount(), 3);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "ordersStack"), list);
        QCOMPARE(screen.orders().size(), 2);
    }

    void openingAnOrderPushesItsScreenAndReloadsAfterItCloses()
    {
        WarehouseFixture f;
        f.server.route("GET", ordersPath,
                       ScriptedAnswer::json(200, R"({"data":[{"id":9,"order_number":"ORD-9","status":"submitted"}]})"));
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines)));
        QWidget window;
        window.resize(1440, 900);
        int changed = 0;
        auto* screen = new OrdersScreen(
            f.service, [&] { ++changed; }, &window);
        screen->resize(window.size());
        window.show();
        QTRY_VERIFY(!screen->isLoading());
        auto* list = screen->findChild<QListView*>("ordersList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(screen));
        QVERIFY(page);
        QCOMPARE(page->orderId(), 9);
        QTRY_VERIFY(page->order().has_value());
        QCOMPARE(changed, 0);
        emit page->backRequested();
        QTRY_COMPARE(changed, 1);
        QTRY_COMPARE(f.requestsTo("GET", ordersPath).size(), 2);
    }

    void fulfilmentShowsTheOrderAndInitialisesInputs()
    {
        WarehouseFixture f;
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines, R"("سابقة")")));
        OrderFulfilmentScreen screen(f.service, 9);
        QTRY_VERIFY(screen.order().has_value());
        QCOMPARE(screen.title(), QStringLiteral("تجهيز الطلب"));
        QCOMPARE(labelText(&screen, "orderNumber"), QStringLiteral("ORD-9"));
        QCOMPARE(labelText(&screen, "statusLine"), QStringLiteral("الحالة: بانتظار مراجعة الكميات"));
        QCOMPARE(labelText(&screen, "packingLine"), QStringLiteral("التجهيز: بانتظار التجهيز"));
        QCOMPARE(labelText(&screen, "totalLine"), QStringLiteral("الإجمالي الحالي: 125000 د.ع"));
        QCOMPARE(labelText(&screen, "pharmacyLine"), QStringLiteral("الصيدلية: صيدلية الشفاء"));
        QCOMPARE(labelText(&screen, "addressLine"), QStringLiteral("العنوان: بغداد"));
        QCOMPARE(screen.findChild<QLineEdit*>("quantity_11")->text(), QStringLiteral("4"));
        QCOMPARE(screen.findChild<QLineEdit*>("quantity_12")->text(), QStringLiteral("3"));
        QCOMPARE(labelText(screen.findChild<QWidget*>("line_11"), "lineQuantities"),
                 QStringLiteral("المطلوب: 10 • المتاح في المخزون: 50"));
        QCOMPARE(labelText(screen.findChild<QWidget*>("line_12"), "quantityHint"), QStringLiteral("من 0 إلى 3"));
        QCOMPARE(screen.findChild<QPlainTextEdit*>("notesInput")->toPlainText(), QStringLiteral("سابقة"));
        QCOMPARE(screen.findChild<QPushButton*>("actionButton")->text(), QStringLiteral("اعتماد الكميات الفعلية"));

        // Barcode marks last until the next reload, which also replaces typed input.
        screen.markLinesMatched({12, 77});
        QCOMPARE(screen.matchedLineIds(), QSet<qint64>({12}));
        QVERIFY(screen.findChild<QWidget*>("line_12")->property("matched").toBool());
        screen.findChild<QLineEdit*>("quantity_11")->setText("9");
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_VERIFY(screen.order().has_value());
        QVERIFY(screen.matchedLineIds().isEmpty());
        QCOMPARE(screen.findChild<QLineEdit*>("quantity_11")->text(), QStringLiteral("4"));
    }

    void fulfilmentConfirmSendsTheLinesAndReloads_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("blanks trimmed")
            << " 7 "
            << "  جاهز  "
            << QByteArray(
                   R"({"items":[{"id":11,"confirmed_quantity":7},{"id":12,"confirmed_quantity":3}],"warehouse_notes":"جاهز"})");
        QTest::newRow("zero, blank notes")
            << "0"
            << "   " << QByteArray(R"({"items":[{"id":11,"confirmed_quantity":0},{"id":12,"confirmed_quantity":3}]})");
    }

    void fulfilmentConfirmSendsTheLinesAndReloads()
    {
        QFETCH(QString, first);
        QFETCH(QString, notes);
        QFETCH(QByteArray, body);
        WarehouseFixture f;
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines)));
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"message":"ok"})");
        slow.delayBeforeHeadersMs = 300;
        f.server.route("POST", orderPath + "/confirm", slow);
        QWidget window;
        window.resize(1440, 900);
        auto* screen = new OrderFulfilmentScreen(f.service, 9, &window);
        window.show();
        QTRY_VERIFY(screen->order().has_value());
        screen->findChild<QLineEdit*>("quantity_11")->setText(first);
        screen->findChild<QPlainTextEdit*>("notesInput")->setPlainText(notes);
        auto* button = screen->findChild<ui::BusyButton*>("actionButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("جارٍ اعتماد الكميات..."));
        QVERIFY(!button->isEnabled());
        QVERIFY(!screen->findChild<QToolButton*>("refreshButton")->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        const auto posts = f.requestsTo("POST", orderPath + "/confirm");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().body, body);
        QCOMPARE(f.requestsTo("GET", orderPath).size(), 2);
        QCOMPARE(ui::TransientMessage::current(screen)->text(),
                 QStringLiteral("تم اعتماد الكميات وتحديث المخزون والفاتورة."));
    }

    void fulfilmentRefusesInvalidQuantitiesWithoutARequest_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("typed");
        QTest::newRow("above requested") << twoLines << "11";
        QTest::newRow("negative") << twoLines << "-1";
        QTest::newRow("empty") << twoLines << "";
        QTest::newRow("arabic-indic") << twoLines << "٧";
        QTest::newRow("line without id") << QByteArray(R"([{"id":11,"requested_quantity":10},{"quantity":2}])") << "5";
    }

    void fulfilmentRefusesInvalidQuantitiesWithoutARequest()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, typed);
        WarehouseFixture f;
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(lines)));
        QWidget window;
        auto* screen = new OrderFulfilmentScreen(f.service, 9, &window);
        window.show();
        QTRY_VERIFY(screen->order().has_value());
        screen->findChild<QLineEdit*>("quantity_11")->setText(typed);
        QTest::mouseClick(screen->findChild<QPushButton*>("actionButton"), Qt::LeftButton);
        QCOMPARE(ui::TransientMessage::current(screen)->text(),
                 QStringLiteral("تأكد من الكميات: لا يجوز أن تكون سالبة أو أكبر من الكمية المطلوبة."));
        QVERIFY(!screen->isBusy());
        QVERIFY(f.requestsTo("POST", orderPath + "/confirm").isEmpty());
    }

    void fulfilmentStepsSendNotesAsTyped_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("suffix");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("success");
        QTest::newRow("start preparing") << QByteArray(R"({"status":"confirmed","items":[]})")
                                         << QByteArray("/start-preparing") << "بدء تجهيز الطلب"
                                         << "تم بدء تجهيز الطلب.";
        QTest::newRow("ready") << QByteArray(R"({"status":"preparing","packing_status":"preparing"})")
                               << QByteArray("/ready-for-delivery") << "جاهز للاستلام من المندوب"
                               << "تم تحويل الطلب إلى جاهز للمندوب.";
    }

    void fulfilmentStepsSendNotesAsTyped()
    {
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, suffix);
        QFETCH(QString, label);
        QFETCH(QString, success);
        WarehouseFixture f;
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, order));
        f.server.enqueue("POST", orderPath + suffix, ScriptedAnswer::json(422, R"({"message":"حالة الطلب لا تسمح."})"));
        f.server.route("POST", orderPath + suffix, ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* screen = new OrderFulfilmentScreen(f.service, 9, &window);
        window.show();
        QTRY_VERIFY(screen->order().has_value());
        QCOMPARE(labelText(screen, "packingLine"),
                 QStringLiteral("التجهيز: ") + (suffix == "/ready-for-delivery" ? QStringLiteral("قيد التجهيز")
                                                                                : QStringLiteral("بانتظار التجهيز")));
        screen->findChild<QPlainTextEdit*>("notesInput")->setPlainText("  ");
        auto* button = screen->findChild<QPushButton*>("actionButton");
        QCOMPARE(button->text(), label);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(ui::TransientMessage::current(screen)->text(), QStringLiteral("حالة الطلب لا تسمح."));
        QCOMPARE(f.requestsTo("GET", orderPath).size(), 1);
        QCOMPARE(screen->findChild<QPlainTextEdit*>("notesInput")->toPlainText(), QStringLiteral("  "));

        QTest::mouseClick(screen->findChild<QPushButton*>("actionButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        const auto posts = f.requestsTo("POST", orderPath + suffix);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.last().body, QByteArray(R"({"warehouse_notes":"  "})"));
        QCOMPARE(ui::TransientMessage::current(screen)->text(), success);
        QCOMPARE(f.requestsTo("GET", orderPath).size(), 2);
    }

    void fulfilmentReadyOrderAndPastReview()
    {
        WarehouseFixture f;
        f.server.route("GET", orderPath,
                       ScriptedAnswer::json(200, R"({"status":"preparing","packing_status":"ready","pharmacy":"x",
                           "items":[{"id":11,"requested_quantity":10,"confirmed_quantity":4}]})"));
        OrderFulfilmentScreen screen(f.service, 9);
        QTRY_VERIFY(screen.order().has_value());
        QVERIFY(!screen.findChild<QPushButton*>("actionButton"));
        QVERIFY(!screen.findChild<QPlainTextEdit*>("notesInput")->isEnabled());
        QVERIFY(!screen.findChild<QLineEdit*>("quantity_11"));
        QVERIFY(!screen.findChild<QLabel*>("pharmacyLine"));
        QCOMPARE(labelText(&screen, "lineConfirmed"), QStringLiteral("المؤكد: 4"));
        QCOMPARE(labelText(&screen, "readyTitle"), QStringLiteral("الطلب جاهز للمندوب"));
    }

    void fulfilmentLoadFailureAndRetry()
    {
        WarehouseFixture f;
        f.server.enqueue("GET", orderPath, ScriptedAnswer::json(404, R"({"message":"الطلب غير موجود."})"));
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, R"({"status":"delivered"})"));
        OrderFulfilmentScreen screen(f.service, 9);
        QTRY_COMPARE(currentPage(&screen, "orderStack")->objectName(), QStringLiteral("errorText"));
        QCOMPARE(labelText(&screen, "errorText"), QStringLiteral("الطلب غير موجود."));
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_VERIFY(screen.order().has_value());
        QCOMPARE(labelText(&screen, "noLinesText"), QStringLiteral("لا توجد مواد في هذا الطلب."));
        QVERIFY(!screen.findChild<QPlainTextEdit*>("notesInput")->isEnabled());
    }
};

QTEST_MAIN(TestWarehouseScreens)
#include "tst_WarehouseScreens.moc"
