/*
 * Drives the warehouse returns, offers, notifications and printing screens end to end against one
 * demo service, signed in as the manager. initTestCase starts the service, keeps the token, and
 * builds a WarehouseService that reads through an offline cache in a temporary directory and a
 * circuit breaker. The returns, offers and printing tests reuse that service, and all tests share
 * the 1440x900 window. Besides what the screens show, tests call the demo service's api and
 * control endpoints directly to move data along and to read the stock movements that result. The
 * tests need demo data with a requested return that has items, at least one offer, unread
 * notifications and an order with three or more items.
 */
#include "DemoService.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "platform/Printing.h"
#include "service/PlatformService.h"
#include "service/WarehouseService.h"
#include "shell/HeaderActions.h"
#include "support/FakePrinting.h"
#include "ui/PageStack.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/TransientMessage.h"
#include "notifications/NotificationListModel.h"
#include "notifications/NotificationsInbox.h"
#include "warehouse/offers/OfferListModel.h"
#include "warehouse/offers/OffersScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/returns/ReturnListModel.h"
#include "warehouse/returns/ReturnsScreen.h"
#include "support/ShownText.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QListView>
#include <QTest>
#include <QToolButton>

using namespace talvo;
using talvo::test::transientText;
using Json = nlohmann::ordered_json;

namespace {

// Gives back a coroutine task that completes at once with the fixed token, in the asynchronous
// shape that the token source must return.
QCoro::Task<std::optional<QString>> storedToken(QString token)
{
    co_return std::optional<QString>(token);
}

// Scans the screen's current returns for the entry whose "id" equals id, and gives -1 when none
// does. Callers look the position up again after every action or reload, so they never keep an
// index across a change.
int indexOfReturn(const ReturnsScreen& screen, qint64 id)
{
    for (int i = 0; i < int(screen.returns().size()); ++i) {
        if (screen.returns().at(std::size_t(i)).value("id", Json()) == Json(id)) {
            return i;
        }
    }
    return -1;
}

// Gives an empty QString when the return is not listed, so a status comparison fails cleanly
// instead of indexing out of range.
QString statusOf(const ReturnsScreen& screen, qint64 id)
{
    const int index = indexOfReturn(screen, id);
    return index < 0 ? QString() : QString::fromStdString(screen.returns().at(std::size_t(index)).value("status", ""));
}

} // namespace

// The returns, offers, notifications and printing against the real demo service, as the manager.
class TestWarehousePagesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ui::Theme::apply(*qApp);
        QVERIFY(m_demo.start());
        m_token = m_demo.signIn(demo::test::DemoService::kManagerPhone, demo::test::DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
        const QString token = QString::fromStdString(m_token);
        // The lambda captures a copy of the token, so each call hands the same value to the
        // service and the cache without reading m_token.
        m_tokenSource = [token] { return storedToken(token); };
        m_baseUrl = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_demo.apiPort());
        // The cache is built only after sign-in because it takes the token source. It lives in
        // m_directory, so nothing cached outlasts the run.
        m_cache = std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), m_tokenSource, Clock::system(),
                                                      m_directory.path());
        // m_circuit is passed by address. It is declared before m_cache and m_service, so it is
        // destroyed after them.
        m_service = std::make_unique<WarehouseService>(
            m_baseUrl, OfflineReadClient::createShared(m_cache, &m_circuit), m_tokenSource);
        m_window.resize(1440, 900);
        m_window.show();
    }

    void returnIsApprovedCollectedReceivedAndTheStockMoves()
    {
        auto* screen = new ReturnsScreen(*m_service, &m_window);
        screen->resize(m_window.size());
        screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
        QVERIFY2(!screen->errorText(), qPrintable(screen->errorText().value_or(QString())));
        qint64 id = 0;
        Json item;
        for (const Json& candidate : screen->returns()) {
            if (candidate["status"] == "requested" && !candidate["items"].empty()) {
                id = candidate["id"].get<qint64>();
                item = candidate["items"][0];
                break;
            }
        }
        QVERIFY(id > 0);
        const std::string movements =
            "/warehouse/products/" + std::to_string(item["warehouse_product_id"].get<qint64>()) + "/movements";
        // Element 0 of "data" is taken as the product's latest movement. The same read after the
        // return is received must therefore show the new return movement first.
        const Json before = m_demo.api("GET", movements, std::nullopt, m_token).json["data"][0];

        // The row's action on a requested return approves it. After approval the row offers no
        // action, because collection happens outside the warehouse screen.
        screen->runAction(indexOfReturn(*screen, id));
        QTRY_COMPARE_WITH_TIMEOUT(transientText(screen), ReturnsScreen::successMessage, 10000);
        QCOMPARE(statusOf(*screen, id), QStringLiteral("approved"));
        QVERIFY(screen->model().index(indexOfReturn(*screen, id)).data(ReturnListModel::actionRole).toString().isEmpty());

        // Collection is done through the demo service's control endpoint rather than the UI, and
        // then the screen is reloaded to pick up the new status.
        QCOMPARE(m_demo.control("POST", "/data/returns/" + std::to_string(id) + "/collect").status, 200);
        screen->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && statusOf(*screen, id) == QStringLiteral("collected"), 10000);
        // Hides the approval's success message. Without this, the next QTRY would match the old
        // text at once instead of waiting for the receipt.
        ui::TransientMessage::current(screen)->hide();
        const int collected = indexOfReturn(*screen, id);
        // Scrolls the row into view so that the centre of its action rectangle lies inside the
        // viewport when the click lands.
        screen->listView()->scrollTo(screen->model().index(collected));
        QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, screen->actionRect(collected).center());
        QTRY_COMPARE_WITH_TIMEOUT(transientText(screen), ReturnsScreen::successMessage, 10000);
        QCOMPARE(statusOf(*screen, id), QStringLiteral("received"));

        const Json after = m_demo.api("GET", movements, std::nullopt, m_token).json["data"][0];
        QCOMPARE(QString::fromStdString(after["movement_type"].get<std::string>()), QStringLiteral("return_in"));
        QVERIFY(after["quantity_delta"] == item["requested_quantity"]);
        // Receiving adds the requested quantity to stock. For example, a stock_after of 40 before
        // and a requested quantity of 3 must give 43.
        QCOMPARE(after["stock_after"].get<qint64>(),
                 before["stock_after"].get<qint64>() + item["requested_quantity"].get<qint64>());
        delete screen;
    }

    void offerIsSwitchedOffAndOnAgain()
    {
        auto* screen = new OffersScreen(*m_service, &m_window);
        screen->resize(m_window.size());
        screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && !screen->offers().isEmpty(), 10000);
        const bool initially = screen->offers().first().isActive;
        // The first offer is switched to the opposite state and then back, so the demo data ends
        // as it was found. Before each click the model must still show the state opposite to the
        // one wanted.
        for (const bool wanted : {!initially, initially}) {
            QCOMPARE(screen->model().index(0).data(OfferListModel::activeRole).toBool(), !wanted);
            // Waits until the switch has been laid out, because an empty rectangle has no centre
            // to click.
            QTRY_VERIFY(!screen->switchRect(0).isEmpty());
            QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, screen->switchRect(0).center());
            QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && screen->offers().first().isActive == wanted, 10000);
            QCOMPARE(screen->model().index(0).data(OfferListModel::activeRole).toBool(), wanted);
        }
        delete screen;
    }

    void markingAllReadClearsTheBadgeOnceTheInboxCloses()
    {
        // This service talks to the base URL directly with the shared token, without the offline
        // cache used by the warehouse service.
        PlatformService platform(m_baseUrl, m_tokenSource);
        auto* actions = new HeaderActions(&platform, &m_window);
        actions->show();
        QTRY_VERIFY_WITH_TIMEOUT(actions->unreadCount() > 0, 10000);
        QVERIFY(!actions->shownBadge().isEmpty());
        QTest::mouseClick(actions->findChild<QToolButton*>("notificationsButton"), Qt::LeftButton);
        // Clicking the notifications button pushes the inbox onto the page stack above the header
        // actions.
        auto* inbox = qobject_cast<NotificationsInbox*>(ui::PageStack::top(actions));
        QVERIFY(inbox);
        const auto firstUnread = [inbox] {
            return inbox->model().index(0).data(NotificationListModel::unreadRole).toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!inbox->isLoading() && inbox->model().rowCount() > 0, 10000);
        QVERIFY(firstUnread());
        QTest::mouseClick(inbox->findChild<QPushButton*>("markAllReadButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!inbox->isLoading() && inbox->model().rowCount() > 0 && !firstUnread(), 10000);
        // Emitting backRequested stands in for leaving the inbox. The badge is checked only after
        // this, since marking all read alone does not clear it.
        emit inbox->backRequested();
        QTRY_COMPARE_WITH_TIMEOUT(actions->unreadCount(), qint64(0), 10000);
        QCOMPARE(actions->shownBadge(), QString());
        delete actions;
    }

    void pickingListOfAnOrderPrintsToPdf()
    {
        QTemporaryDir printed;
        auto printing = std::make_shared<test::FakePrinting>(printed.path());
        // The fake printer is installed process-wide and writes PDFs into the temporary directory.
        // It is removed at the end so that later code does not print through it.
        Printing::install(printing);
        const Json orders = m_demo.api("GET", "/warehouse/orders?per_page=100", std::nullopt, m_token).json;
        qint64 orderId = 0;
        for (const Json& order : orders["data"]) {
            // An order with three or more items is chosen so that the picking list has several
            // lines to find in the PDF.
            if (order["items_count"].get<int>() >= 3) {
                orderId = order["id"].get<qint64>();
                break;
            }
        }
        QVERIFY(orderId > 0);
        auto* screen = new OrderFulfilmentScreen(*m_service, orderId);
        ui::PageStack::push(&m_window, screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->order().has_value(), 10000);
        auto* print = screen->findChild<QPushButton*>("printPickingListButton");
        QVERIFY(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        // The count is checked straight after the click, without waiting, so printing has to
        // finish within the click.
        QCOMPARE(printing->printed.size(), 1);
        // Lines too: a long name may wrap inside its cell.
        const QString text = test::pdfPages(printing->printed.first()).join(QString()).remove(QLatin1Char('\n'));
        QVERIFY(text.contains(test::compact(QStringLiteral("قائمة التجهيز"))));
        QVERIFY(text.contains(QString::fromStdString((*screen->order())["order_number"].get<std::string>())));
        for (const OrderLine& line : screen->lines()) {
            QVERIFY2(text.contains(test::compact(line.name)), qPrintable(line.name));
        }
        // Uninstalls the fake printer and closes the pushed fulfilment screen, leaving the shared
        // window empty.
        Printing::install(nullptr);
        ui::PageStack::closeAll(&m_window);
    }

private:
    // The demo service outlives every other member, because it is declared first and destroyed
    // last.
    demo::test::DemoService m_demo;
    std::string m_token;
    TokenSource m_tokenSource;
    QString m_baseUrl;
    QTemporaryDir m_directory;
    ServerCircuitBreaker m_circuit;
    std::shared_ptr<OfflineCacheStore> m_cache;
    std::unique_ptr<WarehouseService> m_service;
    // Parent window for every screen. It is shown once at 1440x900 in initTestCase.
    QWidget m_window;
};

QTEST_MAIN(TestWarehousePagesEndToEnd)
#include "tst_WarehousePagesEndToEnd.moc"
