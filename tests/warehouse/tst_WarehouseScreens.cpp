/*
 * Tests the warehouse dashboard, orders tab and order fulfilment screen against a loopback HTTP
 * server held by WarehouseFixture, going through the real client stack. Each test scripts answers
 * by method and path: route sets a standing answer, and enqueue adds one-off answers that, as
 * these tests use them, are served before the route. After driving the widgets, the tests read the
 * server's recorded requests to check what was sent, in which body and how often. They also check
 * what is shown, by child widget object names and label texts. Small helpers build order JSON and
 * paged lists, and OrdersWindow hosts the orders tab at the program's window size.
 */
#include "support/WarehouseFixture.h"
#include "support/LoopbackHttpServer.h"
#include "ui/BusyButton.h"
#include "ui/Confirm.h"
#include "ui/PageStack.h"
#include "ui/PullToRefresh.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/dashboard/DashboardScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/orders/OrderRowDelegate.h"
#include "warehouse/orders/OrdersScreen.h"
#include "support/PageTriggers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace talvo;
using namespace talvo::test;

namespace {

// Paths as the server records them, with the /api/v1 prefix that the base URL adds. orderPath is
// order 9, the id that submittedOrder answers with.
const QByteArray dashboardPath = "/api/v1/warehouse/dashboard";
const QByteArray ordersPath = "/api/v1/warehouse/orders";
const QByteArray orderPath = "/api/v1/warehouse/orders/9";

// Builds count orders with id i, number ORD-i, status submitted and total i*1000. For example,
// order 1 totals 1000, which the dashboard shows with a thousands separator.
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

// One page of the orders list: orders first..last (ids and numbers), as the service pages its lists.
QByteArray ordersPage(int first, int last, int currentPage, int lastPage, const char* status = "submitted")
{
    // For example, ordersPage(41, 80, 1, 2) gives forty rows, ids 41 to 80, as page 1 of 2.
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (int i = first; i <= last; ++i) {
        data.push_back({{"id", i}, {"order_number", "ORD-" + std::to_string(i)}, {"status", status}});
    }
    // per_page stays 20 whatever the number of rows, so these pages can hold forty rows. The
    // screen is checked against current_page and last_page, not against per_page.
    const nlohmann::ordered_json page{
        {"current_page", currentPage}, {"data", data}, {"last_page", lastPage}, {"per_page", 20}};
    return QByteArray::fromStdString(page.dump());
}

// The orders tab in a window of the program's size, counting the calls of its orders-changed action.
struct OrdersWindow
{
    explicit OrdersWindow(WarehouseService& service)
    {
        window.resize(1440, 900);
        // The callback captures this and counts each time the orders tab reports a change. The
        // screen is a child of window and is deleted with it.
        screen = new OrdersScreen(
            service, [this] { ++changed; }, &window);
        screen->resize(window.size());
        window.show();
    }

    QWidget window;
    OrdersScreen* screen = nullptr;
    // Read through a const reference by some tests, so later increments are seen without copying.
    int changed = 0;
};

// Returns a readable placeholder when the label is missing, so a failed QCOMPARE names the object
// instead of crashing on a null pointer.
QString labelText(QWidget* parent, const QString& name)
{
    auto* label = parent->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// There is no null check, so the named stacked widget must exist or the test crashes.
QWidget* currentPage(QWidget* screen, const QString& stackName)
{
    return screen->findChild<QStackedWidget*>(stackName)->currentWidget();
}

// Page fetcher for PagedList that ignores the page number and always yields the one confirmed
// order ORD-1. This lets the row delegate be drawn without any server.
QCoro::Task<ui::FetchedPage<OrderSummary>> oneConfirmedOrder(qint64)
{
    ui::FetchedPage<OrderSummary> page;
    OrderSummary order;
    order.id = 1;
    order.orderNumber = QStringLiteral("ORD-1");
    order.status = QStringLiteral("confirmed");
    page.rows.append(order);
    co_return page;
}

// lines and notes are spliced in as raw JSON. The default "null" gives no notes, and a string must
// be passed already quoted, such as R"("...")".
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

    // The second row gives metrics in mixed types. The expected values show how each is read: the
    // string "17" shows 17, 17.0 shows 0, null shows 0, and the unknown "extra" gets no tile. The
    // first row has no warehouse, so the title falls back to a default.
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
        // The keys follow the tiles' display order. Each tile is found by "metric_" plus its key,
        // and its value by the metricValue label inside it.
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
        // Eight recent orders are served, but only recentOrder_0 to recentOrder_4 may exist, so
        // the dashboard shows at most five.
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

    void dashboardRightToLeftAndAReloadKeepsPlaceAndFocus()
    {
        WarehouseFixture f;
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(200, R"({"recent_orders":)" + recentOrders(5) + "}"));
        QWidget window;
        // The window is kept small so that the dashboard content overflows and the scroll bar has
        // a range to keep.
        window.resize(1000, 560);
        auto* screen = new DashboardScreen(f.service, {}, &window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->layoutDirection(), Qt::RightToLeft);

        // Amount and packing chip stand one above the other at the row's trailing (left) edge.
        QWidget* row = screen->findChild<QWidget*>("recentOrder_0");
        // In right-to-left layout the trailing edge is the left of the layout's contents
        // rectangle. Both labels must start exactly there.
        const int trailingEdge = row->layout()->contentsRect().left();
        QCOMPARE(row->findChild<QLabel*>("orderTotal")->geometry().left(), trailingEdge);
        QCOMPARE(row->findChild<QLabel*>("packingChip")->geometry().left(), trailingEdge);

        auto* scroll = screen->findChild<QScrollArea*>("contentPage");
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolls to the middle and gives the focus to the show-all button. Both must survive the
        // F5 reload.
        bar->setValue(bar->maximum() / 2);
        const int position = bar->value();
        auto* showAll = screen->findChild<QPushButton*>("showAllOrdersButton");
        showAll->setFocus();
        QTest::keyClick(screen, Qt::Key_F5);
        // A second dashboard request proves that F5 reloaded.
        QTRY_COMPARE(f.requestsTo("GET", dashboardPath).size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        // A scroll back to the top would come with the layout of the reloaded content, which these deliver.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        // Checked after the posted events have run, so a late scroll back to the top would already
        // have happened.
        QCOMPARE(bar->value(), position);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("showAllOrdersButton"));
    }

    void dashboardErrorPanelRetryAndKeptContent()
    {
        WarehouseFixture f;
        // The enqueued 422 answers the first load only. The route's 200 then answers the retry.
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
        // Requests 3 and 4 are the refresh button and F5, following the first load and the retry.
        // Both fail with the new route, yet the content page and the metric value 5 stay.
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(f.requestsTo("GET", dashboardPath).size(), 3);
        QTRY_VERIFY(!screen.isLoading());
        QTest::keyClick(&screen, Qt::Key_F5);
        QTRY_COMPARE(f.requestsTo("GET", dashboardPath).size(), 4);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("contentPage"));
        QCOMPARE(labelText(screen.findChild<QWidget*>("metric_low_stock_items"), "metricValue"), QStringLiteral("5"));
        // The failure's message is still kept in errorText while the old content stays on screen.
        QCOMPARE(screen.errorText().value_or(QString()), QStringLiteral("عطل"));
    }

    void dashboardFirstLoadFailingWithoutServiceMessageStillShowsAPanel()
    {
        WarehouseFixture f;
        // Closing the connection gives no service message, so errorText stays empty. The error
        // panel must still show some text of its own.
        f.server.route("GET", dashboardPath, ScriptedAnswer::closeWithoutAnswer());
        DashboardScreen screen(f.service, {});
        QTRY_VERIFY(!screen.isLoading());
        QVERIFY(!screen.errorText());
        QCOMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("errorPage"));
        QVERIFY(!labelText(&screen, "errorText").isEmpty());

        // The breaker is reset so that the earlier failed connection does not keep the retry from
        // reaching the server.
        f.circuit.reset();
        f.server.route("GET", dashboardPath, ScriptedAnswer::json(200, "{}"));
        QTest::mouseClick(screen.findChild<QPushButton*>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(currentPage(&screen, "dashboardStack")->objectName(), QStringLiteral("contentPage"));
    }

    void ordersFilterQuery_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("target");
        // Combo entry 0, "all", sends no status query. The other entries add their status. Entry 2
        // is left out because the test uses it as the step before.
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
        // activated is emitted by hand because setCurrentIndex alone does not emit it. The request
        // count then goes from 1 (first load) to 2.
        emit filter->activated(2);
        QTRY_COMPARE(f.server.requestCount(), 2);
        filter->setCurrentIndex(entry);
        emit filter->activated(entry);
        QTRY_COMPARE(f.server.requestCount(), 3);
        // The third request is the chosen entry's. With an empty "data", the empty page shows the
        // per-status text.
        QCOMPARE(f.server.requests().last().target, target);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "ordersStack")->objectName(), QStringLiteral("emptyPage"));
        QCOMPARE(labelText(&screen, "emptyText"), QStringLiteral("لا توجد طلبات بهذه الحالة."));
    }

    void orderRowArrowPointsInTheReadingDirection()
    {
        // The list is fed by oneConfirmedOrder, so the model fills without any server.
        ui::PagedList<OrderSummary> rows(&oneConfirmedOrder, &OrderListModel::keyOf, {});
        OrderListModel model(rows);
        rows.reload();
        QTRY_COMPARE(model.rowCount(), 1);
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(new OrderRowDelegate(&view));
        view.resize(700, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.layoutDirection(), Qt::RightToLeft);
        const QImage image = view.viewport()->grab().toImage();
        const QRect row = view.visualRect(model.index(0, 0));
        // The arrow is the only drawing within 44 pixels of the trailing (left) edge, away from the card's corners;
        // the texts keep to the leading (right) side.
        QList<QPoint> ink;
        // Scans 61 rows around the row's centre and columns 4 to 43 from its left edge, counting
        // pixels darker than gray 150 as the arrow's ink.
        for (int y = row.center().y() - 30; y <= row.center().y() + 30; ++y) {
            for (int x = row.left() + 4; x < row.left() + 44; ++x) {
                if (qGray(image.pixel(x, y)) < 150) {
                    ink.append({x, y});
                }
            }
        }
        QVERIFY(!ink.isEmpty());
        int left = ink.first().x();
        int top = ink.first().y();
        int bottom = top;
        for (const QPoint& p : ink) {
            left = qMin(left, p.x());
            top = qMin(top, p.y());
            bottom = qMax(bottom, p.y());
        }
        // Pointing left, the tip is the leftmost ink and sits halfway between the arrow's ends.
        double tipY = 0;
        // Averages the y of ink within one pixel of the leftmost column. For example, an arrow
        // spanning y 90 to 110 has its midpoint at 100, so a tip averaging 99.5 passes and one at
        // 97 fails.
        int tips = 0;
        for (const QPoint& p : ink) {
            if (p.x() <= left + 1) {
                tipY += p.y();
                ++tips;
            }
        }
        tipY /= tips;
        QVERIFY2(qAbs(tipY - (top + bottom) / 2.0) <= 2.0,
                 qPrintable(QStringLiteral("tip at %1, arrow from %2 to %3").arg(tipY).arg(top).arg(bottom)));
    }

    void ordersLoadTheNextPageAtTheEndOfTheList()
    {
        WarehouseFixture f;
        // The first page holds ids 41 to 80 as page 1 of 2. The second holds ids 1 to 40 as page
        // 2, so the order the rows arrive in can be told apart.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(41, 80, 1, 2)));
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(1, 40, 2, 2)));
        OrdersWindow shown(f.service);
        OrdersScreen* screen = shown.screen;
        QTRY_VERIFY(!screen->isLoading());
        auto* list = screen->findChild<QListView*>("ordersList");
        QCOMPARE(list->model()->rowCount(), 40);
        // Forty rows fill the window: nothing more is asked until the user scrolls.
        QTRY_VERIFY(pageTriggersSettled(screen));
        // Waiting for all answers makes sure a late page request would have been counted before
        // checking that there is just one.
        QVERIFY(f.server.waitForAnswers());
        QCOMPARE(f.server.requestCount(), 1);

        // Scrolling to the bottom asks for page 2. Its rows are appended, so row 79 is the last of
        // ids 1 to 40, ORD-40.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_COMPARE(list->model()->rowCount(), 80);
        QCOMPARE(f.server.requests().at(1).target, QByteArray("/api/v1/warehouse/orders?page=2"));
        QCOMPARE(list->model()->index(79, 0).data(OrderListModel::TitleRole).toString(), QStringLiteral("ORD-40"));
        QCOMPARE(screen->pagesRead(), 2);

        // The last page is listed: scrolling to the end again asks nothing.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // Settles the page triggers and drains answers before the count, as at the first page, so
        // that no request is still on its way.
        QTRY_VERIFY(pageTriggersSettled(screen));
        QVERIFY(f.server.waitForAnswers());
        QCOMPARE(f.server.requestCount(), 2);
    }

    // A desktop window shows many orders: at the program's size each row is one line with the number, the
    // pharmacy and the status line side by side; a narrow list stacks them on three lines.
    void ordersRowsAreSizedForADesktop()
    {
        WarehouseFixture f;
        f.server.route("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(1, 30, 1, 1)));
        OrdersWindow shown(f.service);
        QTRY_VERIFY(!shown.screen->isLoading());
        auto* list = shown.screen->findChild<QListView*>("ordersList");
        QTRY_VERIFY(list->isVisible());
        const QRect viewport = list->viewport()->rect();
        int whole = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            // Counts the rows that lie wholly inside the viewport. At 1440x900 at least ten must
            // fit.
            whole += viewport.contains(list->visualRect(list->model()->index(row, 0))) ? 1 : 0;
        }
        QVERIFY2(whole >= 10, qPrintable(QString::number(whole)));
        const int wideHeight = list->visualRect(list->model()->index(0, 0)).height();

        // Narrowing to 700 must make the first row taller as its parts stack. Widening again must
        // restore the exact first height.
        shown.window.resize(700, 900);
        shown.screen->resize(shown.window.size());
        QTRY_VERIFY(list->visualRect(list->model()->index(0, 0)).height() > wideHeight);
        shown.window.resize(1440, 900);
        shown.screen->resize(shown.window.size());
        QTRY_COMPARE(list->visualRect(list->model()->index(0, 0)).height(), wideHeight);
    }

    void ordersFilterShowsOnlyTheStatusChosenLast()
    {
        WarehouseFixture f;
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, R"({"data":[]})"));
        // Arrow keys on the closed box pass "submitted" on the way to "confirmed"; its answer comes last.
        ScriptedAnswer late = ScriptedAnswer::json(200, ordersPage(1, 1, 1, 1, "submitted"));
        // The "submitted" answer is delayed 400 ms, so it arrives after the "confirmed" answer to
        // the later request.
        late.delayBeforeHeadersMs = 400;
        f.server.enqueue("GET", ordersPath, late);
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(2, 2, 1, 1, "confirmed")));
        OrdersScreen screen(f.service, {});
        screen.show();
        QTRY_VERIFY(!screen.isLoading());
        auto* filter = screen.findChild<QComboBox*>("statusFilter");
        filter->setFocus();
        // Two Down presses move the closed box from 0 to 1 (submitted) to 2 (confirmed). Each
        // change sends a request, so three are made with the first load.
        QTest::keyClick(filter, Qt::Key_Down);
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(filter->currentIndex(), 2);
        QTRY_COMPARE(f.server.requestCount(), 3);
        QTRY_VERIFY(!screen.isLoading());
        // The late "submitted" answer reaches the screen before the check.
        QVERIFY(f.server.waitForAnswers());
        // The stale "submitted" rows have arrived by now but must be dropped. Only the confirmed
        // order from the last choice is listed.
        QCOMPARE(screen.statusFilter().value_or(QString()), QStringLiteral("confirmed"));
        QCOMPARE(screen.orders().size(), 1);
        QCOMPARE(screen.orders().first().status, QStringLiteral("confirmed"));
        QVERIFY(!screen.isLoading());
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
        QCOMPARE(currentPage(&screen, "ordersStack")->objectName(), QStringLiteral("ordersPage"));
        // Row text is three lines: number, pharmacy, and a status line. Order 4 has no pharmacy
        // and no total, so it shows the generic pharmacy word and 0.
        QCOMPARE(list->model()->index(0, 0).data().toString(),
                 QStringLiteral("ORD-3\nصيدلية النور\nبانتظار مراجعة الكميات • بانتظار التجهيز • 250000 د.ع"));
        QCOMPARE(list->model()->index(1, 0).data().toString(),
                 QStringLiteral("ORD-4\nصيدلية\nمؤكد بالكامل • جاهز للمندوب • 0 د.ع"));

        // The 403 answer's message goes both to errorText and to the error page's label.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(403, R"({"message":"غير مسموح."})"));
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(screen.errorText().value_or(QString()), QStringLiteral("غير مسموح."));
        QCOMPARE(currentPage(&screen, "ordersStack")->objectName(), QStringLiteral("errorPage"));
        QCOMPARE(labelText(&screen, "errorText"), QStringLiteral("غير مسموح."));

        // A member of the wrong type is no service message: the last orders come back, nothing is said.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, R"({"data":[{"pharmacy":"x"}]})"));
        // F5 on the list reloads as the third request. The malformed row is not shown, the two
        // earlier orders return, and errorText is cleared.
        QTest::keyClick(list, Qt::Key_F5);
        QTRY_COMPARE(f.server.requestCount(), 3);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPage(&screen, "ordersStack")->objectName(), QStringLiteral("ordersPage"));
        QVERIFY(!screen.errorText());
        QCOMPARE(screen.orders().size(), 2);
    }

    void openingAnOrderPushesItsScreenAndReloadsAfterItCloses()
    {
        WarehouseFixture f;
        // One row on the first page does not fill the window, so the second page follows at once.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(1, 1, 1, 2)));
        // Order 9 comes on page 2, so clicking row 1 opens order 9.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(9, 9, 2, 2)));
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines)));
        OrdersWindow shown(f.service);
        OrdersScreen* screen = shown.screen;
        // A reference, so the checks below see each later increment of the callback count.
        const int& changed = shown.changed;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        auto* list = screen->findChild<QListView*>("ordersList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(screen));
        QVERIFY(page);
        QCOMPARE(page->orderId(), 9);
        QTRY_VERIFY(page->order().has_value());
        // Opening an order does not count as a change. Only its closing does.
        QCOMPARE(changed, 0);

        // Two more pages are queued because the reload must read as many pages as were listed
        // before closing.
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(1, 1, 1, 2)));
        f.server.enqueue("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(9, 9, 2, 2)));
        emit page->backRequested();
        QTRY_COMPARE(changed, 1);
        // The reload lists as many pages as before and gives the focus back to the order's row.
        QTRY_COMPARE(f.requestsTo("GET", ordersPath).size(), 4);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(list->model()->rowCount(), 2);
        // After the reload the current row is again row 1, the closed order, and the list holds
        // the keyboard focus.
        QTRY_COMPARE(list->currentIndex().row(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), list);
    }

    void closingAnOrderWhileItsStepRunsReloadsOnceTheStepHasEnded()
    {
        WarehouseFixture f;
        f.server.route("GET", ordersPath, ScriptedAnswer::json(200, ordersPage(9, 9, 1, 1)));
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines)));
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"message":"ok"})");
        // The confirmation answer waits 500 ms, so the page can be closed while the step is still
        // running.
        slow.delayBeforeHeadersMs = 500;
        f.server.route("POST", orderPath + "/confirm", slow);
        OrdersWindow shown(f.service);
        OrdersScreen* screen = shown.screen;
        const int& changed = shown.changed;
        QTRY_VERIFY(!screen->isLoading());
        screen->openOrder(9);
        auto* page = qobject_cast<OrderFulfilmentScreen*>(ui::PageStack::top(screen));
        QTRY_VERIFY(page->order().has_value());
        QTest::mouseClick(page->findChild<ui::BusyButton*>("actionButton"), Qt::LeftButton);
        // Clicking the action sends the confirmation and makes the page busy. Escape then closes
        // it at once.
        QVERIFY(page->isBusy());
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!page->isVisible());
        // No question was asked, because the quantities were never edited.
        QVERIFY(ui::Confirm::asked().isEmpty());

        // While the confirmation is on its way nothing may reload: what was done when its answer went out.
        int changedWhenAnswered = -1;
        qsizetype readsWhenAnswered = -1;
        // Records, at the moment the POST's answer leaves the server, how many changes and how
        // many orders reads had happened. Both must still be at their starting values, 0 and 1.
        connect(&f.server, &LoopbackHttpServer::answered, &f.server, [&](const RecordedRequest& request) {
            if (request.method == "POST") {
                changedWhenAnswered = changed;
                readsWhenAnswered = f.requestsTo("GET", ordersPath).size();
            }
        });
        QTRY_VERIFY(changedWhenAnswered >= 0);
        QCOMPARE(changedWhenAnswered, 0);
        QCOMPARE(readsWhenAnswered, 1);
        // Only after the step ends does the tab count one change and read the orders a second
        // time.
        QTRY_COMPARE(changed, 1);
        QTRY_COMPARE(f.requestsTo("GET", ordersPath).size(), 2);
        // The page was closed: it neither reloads its order nor speaks.
        QCOMPARE(f.requestsTo("GET", orderPath).size(), 1);
        QVERIFY(!ui::TransientMessage::current(screen) || !ui::TransientMessage::current(screen)->isVisible());
    }

    void escapeAsksBeforeThrowingTypedQuantitiesAway()
    {
        WarehouseFixture f;
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines)));
        QWidget window;
        window.resize(1440, 900);
        window.show();
        auto* page = new OrderFulfilmentScreen(f.service, 9);
        // The QPointer turns null when the page is deleted, which shows that closing it destroyed
        // it.
        QPointer<OrderFulfilmentScreen> guarded(page);
        ui::PageStack::push(&window, page);
        QTRY_VERIFY(page->order().has_value());
        // Clears the recorded questions and queued answers, so the counts below start from zero.
        ui::Confirm::resetAnswers();
        QVERIFY(!page->hasUnsavedEdits());

        // Typing a quantity counts as an unsaved edit. With the next answer set to false, Escape
        // asks once and keeps the page and the typed 7.
        page->findChild<QLineEdit*>("quantity_11")->setText("7");
        QVERIFY(page->hasUnsavedEdits());
        ui::Confirm::answerNext(false);
        QTest::keyClick(page->findChild<QLineEdit*>("quantity_11"), Qt::Key_Escape);
        QCOMPARE(ui::Confirm::asked().size(), 1);
        QCOMPARE(ui::Confirm::asked().first().confirmLabel, QStringLiteral("تجاهل التعديلات"));
        QCOMPARE(ui::PageStack::top(&window), page);
        QCOMPARE(page->findChild<QLineEdit*>("quantity_11")->text(), QStringLiteral("7"));

        // Answering true lets the second Escape close and delete the page.
        ui::Confirm::answerNext(true);
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(ui::Confirm::asked().size(), 2);
        QTRY_VERIFY(!guarded);
        // Clears the answers again so that no queued answer leaks into later tests.
        ui::Confirm::resetAnswers();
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
        // 77 is not a line of this order, so only 12 is kept as matched, and its row carries the
        // "matched" property.
        QCOMPARE(screen.matchedLineIds(), QSet<qint64>({12}));
        QVERIFY(screen.findChild<QWidget*>("line_12")->property("matched").toBool());
        screen.findChild<QLineEdit*>("quantity_11")->setText("9");
        // The refresh discards both the barcode mark and the typed 9, and the input goes back to
        // 4.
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
        // In this row the spaces around 7 and around the notes are trimmed before sending.
        QTest::newRow("blanks trimmed")
            << " 7 "
            << "  جاهز  "
            << QByteArray(
                   R"({"items":[{"id":11,"confirmed_quantity":7},{"id":12,"confirmed_quantity":3}],"warehouse_notes":"جاهز"})");
        // In this row notes made of spaces only are left out of the body altogether, and 0 is a
        // valid quantity.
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
        // The confirmation answer is delayed 300 ms so that the busy label and the disabled
        // buttons can be checked while it runs.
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
        // A second click while the step is busy must send nothing, so exactly one POST is
        // recorded.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        const auto posts = f.requestsTo("POST", orderPath + "/confirm");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().body, body);
        // A successful confirmation reloads the order, which makes two GETs.
        QCOMPARE(f.requestsTo("GET", orderPath).size(), 2);
        QCOMPARE(ui::TransientMessage::current(screen)->text(),
                 QStringLiteral("تم اعتماد الكميات وتحديث المخزون والفاتورة."));
        QCOMPARE(ui::TransientMessage::current(screen)->kind(), ui::TransientMessage::Kind::success);
        // The message stands clear of the confirm button.
        auto* shown = screen->findChild<ui::BusyButton*>("actionButton");
        // Maps the button into window coordinates, where the message's geometry is compared.
        const QRect buttonArea(shown->mapTo(&window, QPoint(0, 0)), shown->size());
        QVERIFY(!ui::TransientMessage::current(screen)->geometry().intersects(buttonArea));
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
        auto* input = screen->findChild<QLineEdit*>("quantity_11");
        input->setText(typed);
        QTest::mouseClick(screen->findChild<QPushButton*>("actionButton"), Qt::LeftButton);
        const QString message = QStringLiteral("تأكد من الكميات: لا يجوز أن تكون سالبة أو أكبر من الكمية المطلوبة.");
        // Only the row with the id-less line types 5. That refusal goes to a transient failure
        // message.
        if (typed == QStringLiteral("5")) {
            // The line without an id has no field of its own to mark.
            QCOMPARE(ui::TransientMessage::current(screen)->text(), message);
            QCOMPARE(ui::TransientMessage::current(screen)->kind(), ui::TransientMessage::Kind::failure);
        } else {
            // The refusal stands under the line's own field, which takes the keyboard with the text kept.
            auto* error = screen->findChild<QLabel*>("quantityError_11");
            QVERIFY(error->isVisibleTo(screen));
            QCOMPARE(error->text(), message);
            QVERIFY(!screen->findChild<QLabel*>("quantityError_12")->isVisibleTo(screen));
            QCOMPARE(screen->focusWidget(), input);
            QCOMPARE(input->text(), typed);
            QVERIFY(!ui::TransientMessage::current(screen));
        }
        // A refusal makes no request and never enters the busy state.
        QVERIFY(!screen->isBusy());
        QVERIFY(f.requestsTo("POST", orderPath + "/confirm").isEmpty());
    }

    // What a person types into a quantity is only ever ASCII digits up to the requested quantity.
    void quantityFieldsTakeOnlyWholeNumbersUpToTheRequest_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // "abc-1" keeps only the 1. "100" stops at 10, because a third digit would pass the
        // requested 10.
        QTest::newRow("letters and signs") << "abc-1" << "1";
        QTest::newRow("the requested quantity") << "10" << "10";
        QTest::newRow("three digits for ten") << "100" << "10";
        QTest::newRow("zero") << "0" << "0";
    }

    void quantityFieldsTakeOnlyWholeNumbersUpToTheRequest()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        WarehouseFixture f;
        f.server.route("GET", orderPath, ScriptedAnswer::json(200, submittedOrder(twoLines)));
        OrderFulfilmentScreen screen(f.service, 9);
        QTRY_VERIFY(screen.order().has_value());
        auto* input = screen.findChild<QLineEdit*>("quantity_11");
        // Cleared first because the field starts at the confirmed 4.
        input->clear();
        QTest::keyClicks(input, keys);
        QCOMPARE(input->text(), shown);
    }

    void fulfilmentStepsSendNotesAsTyped_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("suffix");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("success");
        // A confirmed order offers start-preparing, and a preparing order offers
        // ready-for-delivery. The missing packing_status in the first row shows the waiting label.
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
        // The first POST fails with 422. The route then accepts the second.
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
        // A failed step does not reload the order and keeps the notes as typed.
        QCOMPARE(f.requestsTo("GET", orderPath).size(), 1);
        QCOMPARE(screen->findChild<QPlainTextEdit*>("notesInput")->toPlainText(), QStringLiteral("  "));

        QTest::mouseClick(screen->findChild<QPushButton*>("actionButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->isBusy());
        const auto posts = f.requestsTo("POST", orderPath + suffix);
        QCOMPARE(posts.size(), 2);
        // These steps send the notes untrimmed, spaces included, unlike the confirmation, which
        // drops blank notes.
        QCOMPARE(posts.last().body, QByteArray(R"({"warehouse_notes":"  "})"));
        QCOMPARE(ui::TransientMessage::current(screen)->text(), success);
        // A successful step reloads the order, which makes the second GET.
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
        // A ready order offers no action, disables the notes and shows confirmed quantities as
        // text, not inputs. A pharmacy given as a string shows no pharmacy line.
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
        // On failure the stack's current widget is the error label itself, which is why the page
        // is named errorText.
        QTRY_COMPARE(currentPage(&screen, "orderStack")->objectName(), QStringLiteral("errorText"));
        QCOMPARE(labelText(&screen, "errorText"), QStringLiteral("الطلب غير موجود."));
        QTest::mouseClick(screen.findChild<QToolButton*>("refreshButton"), Qt::LeftButton);
        QTRY_VERIFY(screen.order().has_value());
        // A delivered order without items shows the no-lines text and keeps the notes disabled.
        QCOMPARE(labelText(&screen, "noLinesText"), QStringLiteral("لا توجد مواد في هذا الطلب."));
        QVERIFY(!screen.findChild<QPlainTextEdit*>("notesInput")->isEnabled());
    }
};

QTEST_MAIN(TestWarehouseScreens)
#include "tst_WarehouseScreens.moc"
