#include "DemoService.h"
#include "offline/ServerCircuitBreaker.h"
#include "shell/AppRoot.h"
#include "shell/HomeShell.h"
#include "support/ProgramRun.h"
#include "support/ShownText.h"
#include "ui/CardButton.h"
#include "ui/PageFrame.h"
#include "ui/PageStack.h"
#include "ui/PagedList.h"
#include "ui/PagedListView.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"
#include "warehouse/inventory/InventoryScreen.h"
#include "warehouse/orders/OrdersScreen.h"
#include "warehouse/returns/ReturnListModel.h"
#include "warehouse/returns/ReturnsScreen.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace talvo;
using namespace talvo::test;
using demo::test::DemoService;
using demo::test::Json;

namespace {

// Large enough that every list the program pages runs over more than two pages of the service's own size.
const QString seedScale = QStringLiteral("7");

enum class List { orders, stock, movements, catalogue, returns, offers, statement, inbox };

// What the service says of a whole list: its length, its number of pages, and the id of its last row (the
// oldest, as the service orders it).
struct ServiceList
{
    qint64 total = 0;
    qint64 lastPage = 0;
    QString lastId;
};

// A list shown by the program: the screen that shows it, the rows it holds and the view they are painted in.
struct ShownList
{
    QWidget* screen = nullptr;
    ui::PagedListBase* list = nullptr;
    QListView* view = nullptr;
};

ShownList shownList(QWidget* screen)
{
    ShownList shown;
    shown.screen = screen;
    if (screen) {
        shown.list = screen->findChild<ui::PagedListBase*>();
        auto* paged = screen->findChild<ui::PagedListView*>();
        shown.view = paged ? qobject_cast<QListView*>(paged->view()) : nullptr;
    }
    return shown;
}

QString statusOf(const ReturnsScreen& screen, int row)
{
    return QString::fromStdString(screen.returns().at(row).value("status", std::string()));
}

bool firstPageIn(const ShownList& shown)
{
    return !shown.list->isReadingFirstPage() && shown.list->state() == ui::PagedListBase::State::content;
}

} // namespace

Q_DECLARE_METATYPE(List)

// The assembled program against the demo service seeded large: the last row of every paged list is reached by
// scrolling as a user does (End in the list, the list asking for page after page), each row once, and the oldest
// collected return is received from the returns tab.
class TestLongListsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ui::Theme::apply(*qApp);
        ServerCircuitBreaker::instance().reset();
        QVERIFY(m_dataDir.isValid());
        m_dbPath = m_dataDir.filePath(QStringLiteral("demo.sqlite")).toStdString();
        QVERIFY(m_demo.start(
            {QStringLiteral("--db"), QString::fromStdString(m_dbPath), QStringLiteral("--seed-scale"), seedScale}));
        m_token = m_demo.signIn(DemoService::kManagerPhone, DemoService::kManagerPassword);
        QVERIFY(!m_token.empty());
        m_run = std::make_unique<ProgramRun>(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_demo.apiPort()));
        m_root = m_run->start();
        m_shell = ProgramRun::signInToWorkplace(*m_root, QString::fromLatin1(DemoService::kManagerPhone),
                                                QString::fromLatin1(DemoService::kManagerPassword));
        QVERIFY(m_shell);
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->hasAllTabs(), 10000);
    }

    void cleanup()
    {
        if (m_shell) {
            ui::PageStack::closeAll(m_shell);
        }
    }

    void cleanupTestCase()
    {
        m_root.reset();
        m_run.reset();
    }

    void lastRowIsReachable_data()
    {
        QTest::addColumn<List>("which");
        QTest::addColumn<QString>("path");
        // Where the paged object sits in the answer: the answer itself, or one of its members.
        QTest::addColumn<QString>("pager");
        // Typed into the screen's search field before scrolling, and asked of the service as "q".
        QTest::addColumn<QString>("search");
        QTest::newRow("orders") << List::orders << QStringLiteral("/warehouse/orders") << QString() << QString();
        QTest::newRow("stock") << List::stock << QStringLiteral("/warehouse/products") << QString() << QString();
        // The product with the longest history; its path is completed by the test.
        QTest::newRow("movements") << List::movements << QStringLiteral("/warehouse/products/%1/movements")
                                   << QString() << QString();
        // One medicine's many makes and strengths: a few pages, where the whole catalogue runs to hundreds, and
        // the later pages must keep the search.
        QTest::newRow("catalogue") << List::catalogue << QStringLiteral("/warehouse/catalog/master-products")
                                   << QString() << QStringLiteral("Warfarin");
        QTest::newRow("returns") << List::returns << QStringLiteral("/warehouse/returns") << QString() << QString();
        QTest::newRow("offers") << List::offers << QStringLiteral("/warehouse/offers") << QString() << QString();
        QTest::newRow("statement") << List::statement << QStringLiteral("/warehouse/finance/statement")
                                   << QStringLiteral("entries") << QString();
        QTest::newRow("inbox") << List::inbox << QStringLiteral("/notifications") << QStringLiteral("notifications")
                               << QString();
    }

    void lastRowIsReachable()
    {
        QFETCH(List, which);
        QFETCH(QString, path);
        QFETCH(QString, pager);
        QFETCH(QString, search);
        if (which == List::movements) {
            path = path.arg(longestHistory());
        }
        if (!search.isEmpty()) {
            path += QStringLiteral("?q=") + search;
        }
        const ServiceList expected = serviceList(path.toStdString(), pager.toStdString());
        QVERIFY2(expected.lastPage > 2, qPrintable(QStringLiteral("%1 has %2 pages").arg(path).arg(expected.lastPage)));

        const ShownList shown = open(which);
        QVERIFY(shown.list && shown.view);
        QTRY_VERIFY_WITH_TIMEOUT(firstPageIn(shown), 15000);
        if (!search.isEmpty()) {
            auto* field = shown.screen->findChild<QLineEdit*>(QStringLiteral("searchInput"));
            QVERIFY(field);
            field->setText(search);
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(shown.list->isReadingFirstPage());
            QTRY_VERIFY_WITH_TIMEOUT(firstPageIn(shown), 15000);
        }
        // The desktop window holds ten whole rows at least, and Tab reaches them with a row marked as current. A tab
        // shown for the first time lays its rows out again for its width in a later event turn, so this waits for it.
        const QModelIndex first = shown.view->model()->index(0, 0);
        const auto rowHeight = [&] { return shown.view->visualRect(first).height(); };
        QTRY_VERIFY(rowHeight() > 0);
        QTRY_VERIFY2(shown.view->viewport()->height() / std::max(1, rowHeight()) >= 10,
                     qPrintable(QStringLiteral("rows %1 high in a list %2 high")
                                    .arg(rowHeight())
                                    .arg(shown.view->viewport()->height())));
        QVERIFY(tabReaches(shown.view));
        QVERIFY(shown.view->currentIndex().isValid());
        QVERIFY(shown.list->hasMorePages());

        QVERIFY(scrollToEnd(shown));
        QVERIFY(!shown.list->hasMorePages());
        QCOMPARE(shown.list->lastPageRead(), expected.lastPage);
        // Each of the service's rows is there once.
        QCOMPARE(qint64(shown.list->rowCount()), expected.total);
        QCOMPARE(qint64(shown.view->model()->rowCount()), expected.total);
        QSet<QString> keys;
        for (int row = 0; row < shown.list->rowCount(); ++row) {
            keys.insert(shown.list->keyAt(row));
        }
        QCOMPARE(qint64(keys.size()), expected.total);
        // The oldest row is the last, and the keyboard's End shows it whole.
        QCOMPARE(shown.list->keyAt(shown.list->rowCount() - 1), expected.lastId);
        QTest::keyClick(shown.view, Qt::Key_End);
        const QModelIndex current = shown.view->currentIndex();
        QCOMPARE(current.row(), shown.list->rowCount() - 1);
        QTRY_VERIFY(shown.view->viewport()->rect().contains(shown.view->visualRect(current)));
    }

    // The oldest return the courier has collected, far down the list, is received with its own button.
    void oldestCollectedReturnIsReceived()
    {
        const std::vector<std::string> oldest = DemoService::queryTexts(
            m_dbPath, "SELECT id FROM returns WHERE status = 'collected' ORDER BY created_at, id LIMIT 1");
        QCOMPARE(oldest.size(), std::size_t(1));
        const QString id = QString::fromStdString(oldest.front());
        const ShownList shown = open(List::returns);
        auto* screen = qobject_cast<ReturnsScreen*>(shown.screen);
        QVERIFY(screen);
        // The tab still holds every page an earlier test scrolled to: read again from its first page, the return
        // is reached by scrolling here.
        screen->reload();
        QTRY_VERIFY_WITH_TIMEOUT(firstPageIn(shown), 15000);
        QVERIFY(scrollToEnd(shown, [&] { return shown.list->rowOfKey(id) >= 0; }));
        const int row = shown.list->rowOfKey(id);
        const Json firstPage = m_demo.api("GET", "/warehouse/returns", std::nullopt, m_token).json["data"];
        QVERIFY2(row >= int(firstPage.size()), "the oldest collected return is on the first page");
        QCOMPARE(statusOf(*screen, row), QStringLiteral("collected"));

        shown.view->scrollTo(screen->model().index(row));
        QTRY_VERIFY(!screen->actionRect(row).isEmpty());
        QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, {}, screen->actionRect(row).center());
        QTRY_COMPARE_WITH_TIMEOUT(transientText(screen), ReturnsScreen::successMessage, 15000);
        QCOMPARE(DemoService::queryTexts(m_dbPath, "SELECT status FROM returns WHERE id = " + id.toStdString()),
                 std::vector<std::string>{"received"});
        // The list read again still holds the return, in sight, with the status the service now reports.
        const int after = shown.list->rowOfKey(id);
        QVERIFY(after >= 0);
        QCOMPARE(statusOf(*screen, after), QStringLiteral("received"));
        QVERIFY(shown.view->visualRect(screen->model().index(after)).intersects(shown.view->viewport()->rect()));
    }

private:
    // The stock row whose movement history is the longest.
    QString longestHistory() const
    {
        const std::vector<std::string> id = DemoService::queryTexts(
            m_dbPath, "SELECT warehouse_product_id FROM stock_movements GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1");
        return id.empty() ? QString() : QString::fromStdString(id.front());
    }

    // The list as the service pages it, read directly.
    ServiceList serviceList(const std::string& path, const std::string& pager) const
    {
        const auto pageOf = [&](const Json& answer) { return pager.empty() ? answer : answer.value(pager, Json()); };
        const Json first = pageOf(m_demo.api("GET", path, std::nullopt, m_token).json);
        ServiceList list;
        if (!first.is_object()) {
            return list;
        }
        list.total = first.value("total", qint64(0));
        list.lastPage = first.value("last_page", qint64(0));
        const std::string pageQuery = path.find('?') == std::string::npos ? "?page=" : "&page=";
        const Json last =
            pageOf(m_demo.api("GET", path + pageQuery + std::to_string(list.lastPage), std::nullopt, m_token).json);
        if (last.is_object() && last.value("data", Json()).is_array() && !last["data"].empty()) {
            list.lastId = QString::number(last["data"].back().value("id", qint64(0)));
        }
        return list;
    }

    // Opens the screen that shows the list, as a user would reach it.
    ShownList open(List which)
    {
        switch (which) {
        case List::orders:
            m_shell->selectTab(HomeShell::orders);
            return shownList(m_shell->findChild<OrdersScreen*>());
        case List::stock:
            m_shell->selectTab(HomeShell::inventory);
            return shownList(m_shell->findChild<InventoryScreen*>());
        case List::movements:
            return openMovements(longestHistory());
        case List::catalogue: {
            m_shell->selectTab(HomeShell::inventory);
            auto* add =
                m_shell->findChild<InventoryScreen*>()->findChild<QPushButton*>(QStringLiteral("addProductButton"));
            QTest::mouseClick(add, Qt::LeftButton);
            return shownList(ui::PageStack::top(m_shell));
        }
        case List::returns:
            m_shell->selectTab(HomeShell::returns);
            return shownList(m_shell->findChild<ReturnsScreen*>());
        case List::offers:
        case List::statement: {
            m_shell->selectTab(HomeShell::account);
            const QString card = which == List::offers ? QStringLiteral("offersCard") : QStringLiteral("financeCard");
            QTest::mouseClick(m_shell->findChild<ui::CardButton*>(card), Qt::LeftButton);
            return shownList(ui::PageStack::top(m_shell));
        }
        case List::inbox:
            QTest::mouseClick(m_shell->findChild<QToolButton*>(QStringLiteral("notificationsButton")), Qt::LeftButton);
            return shownList(ui::PageStack::top(m_shell));
        }
        return {};
    }

    // The stock tab searched for the product, then its history opened from its row.
    ShownList openMovements(const QString& productId)
    {
        m_shell->selectTab(HomeShell::inventory);
        auto* inventory = m_shell->findChild<InventoryScreen*>();
        const std::string nameOfRow = "SELECT p.trade_name_ar FROM warehouse_products wp JOIN products p"
                                      " ON p.id = wp.product_id WHERE wp.id = " +
                                      productId.toStdString();
        const std::vector<std::string> names = DemoService::queryTexts(m_dbPath, nameOfRow);
        if (names.empty()) {
            qWarning() << "no stock row" << productId;
            return {};
        }
        const QString name = QString::fromStdString(names.front());
        auto* search = inventory->findChild<QLineEdit*>(QStringLiteral("searchInput"));
        search->clear();
        search->setText(name);
        QTest::keyClick(search, Qt::Key_Return);
        const ShownList stock = shownList(inventory);
        if (!QTest::qWaitFor([&] { return firstPageIn(stock); }, 15000) ||
            !scrollToEnd(stock, [&] { return stock.list->rowOfKey(productId) >= 0; })) {
            return {};
        }
        inventory->showMovements(stock.list->rowOfKey(productId));
        return shownList(ui::PageStack::top(m_shell));
    }

    // Presses Tab from wherever the focus is until it lands on target, forty times at most.
    static bool tabReaches(QWidget* target)
    {
        QStringList passed;
        for (int presses = 0; presses < 40; ++presses) {
            QWidget* focus = QApplication::focusWidget();
            if (focus == target) {
                return true;
            }
            QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
            focus = QApplication::focusWidget();
            passed << (focus ? focus->objectName() : QStringLiteral("nothing"));
        }
        qWarning() << "Tab never reached" << target->objectName() << "through" << passed.join(QStringLiteral(", "));
        return false;
    }

    // Presses End in the list until the service's last page is in (or, with found, until it holds).
    bool scrollToEnd(const ShownList& shown, const std::function<bool()>& found = {})
    {
        ui::PagedListBase& list = *shown.list;
        shown.view->setFocus();
        while (!(found && found()) && list.hasMorePages()) {
            const int before = list.rowCount();
            // Waited for by its signal, not by polling: dozens of pages are read here.
            QSignalSpy settled(&list, &ui::PagedListBase::settled);
            QTest::keyClick(shown.view, Qt::Key_End);
            // The next page comes in by itself once the end is in sight; pressing End again would not ask twice.
            while (list.isLoadingMore() || (list.rowCount() == before && list.hasMorePages())) {
                if (!settled.wait(15000)) {
                    qWarning() << "no page came after" << before << "rows; state" << list.state();
                    return false;
                }
            }
            if (list.state() != ui::PagedListBase::State::content) {
                qWarning() << "a page failed:" << list.errorText();
                return false;
            }
        }
        return found ? found() : list.holdsLastPage();
    }

    QTemporaryDir m_dataDir;
    std::string m_dbPath;
    DemoService m_demo;
    std::string m_token;
    std::unique_ptr<ProgramRun> m_run;
    std::unique_ptr<AppRoot> m_root;
    HomeShell* m_shell = nullptr;
};

QTEST_MAIN(TestLongListsEndToEnd)
#include "tst_LongListsEndToEnd.moc"
