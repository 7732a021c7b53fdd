/*
 * Drives the returns, offers and finance-statement screens, and the order picking list, against a
 * loopback HTTP server through the real service client. It checks the pure parsing rules as well
 * as what each screen shows and sends. Each test builds a WarehouseFixture and scripts its server:
 * a routed answer is reused for every matching request, while enqueued answers are used in order
 * ahead of the route for the same path. The test then builds a screen on the fixture's service,
 * waits for loading to end, and inspects models, stack pages, transient messages and the requests
 * the server recorded. Printing tests install a FakePrinting writing into a temporary directory
 * and uninstall it before they return.
 */
#include "platform/Printing.h"
#include "support/BaghdadTime.h"
#include "support/FakePrinting.h"
#include "support/LoopbackHttpServer.h"
#include "support/PageTriggers.h"
#include "support/PaintedTexts.h"
#include "support/ShownText.h"
#include "support/TaskOutcome.h"
#include "support/WarehouseFixture.h"
#include "ui/Bidi.h"
#include "ui/BusyButton.h"
#include "ui/DocumentOutput.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/TransientMessage.h"
#include "warehouse/common/ReadOrigin.h"
#include "warehouse/finance/FinanceStatement.h"
#include "warehouse/finance/FinanceStatementScreen.h"
#include "warehouse/finance/StatementEntryModel.h"
#include "warehouse/offers/OfferListModel.h"
#include "warehouse/offers/OffersScreen.h"
#include "warehouse/orders/OrderFulfilmentScreen.h"
#include "warehouse/printing/StatementPrintout.h"
#include "warehouse/returns/ReturnAction.h"
#include "warehouse/returns/ReturnListModel.h"
#include "warehouse/returns/ReturnsScreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

using namespace talvo;
using namespace talvo::test;

namespace {

// Service paths the fixture's server answers on. A screen's first read hits them with no query,
// later pages add ?page=N, and actions append /<id>/review, /<id>/receive or /<id>/toggle.
const QByteArray returnsPath = "/api/v1/warehouse/returns";
const QByteArray offersPath = "/api/v1/warehouse/offers";
const QByteArray statementPath = "/api/v1/warehouse/finance/statement";

// Text of the child QLabel with this object name. A null parent or a missing label yields a
// "<missing name>" string, so a failing QCOMPARE prints which label was absent instead of
// comparing against nothing.
QString labelIn(QWidget* parent, const QString& name)
{
    auto* label = parent ? parent->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Object name of the page a named QStackedWidget is currently showing, such as loadingPage,
// returnsList, emptyPage or errorPage; both lookups are expected to find their widget.
QString currentPageName(QWidget* screen, const char* stack)
{
    return screen->findChild<QStackedWidget*>(QString::fromLatin1(stack))->currentWidget()->objectName();
}

// The page fills a window of the users' size, so that its cards are laid out (and pressed) as on screen.
void showFilled(QWidget& window, QWidget* page)
{
    // The layout is parented to window, so page becomes a child of window and is deleted with it;
    // the tests that create screens with new rely on this.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // 1440 x 900 is the window size that the row-height limits in rowsAreSizedForADesktop are
    // worked out for.
    window.resize(1440, 900);
    window.show();
}

// Presses the decision button painted on the return at this position, scrolled into sight first; twice
// delivers what a mouse sends for a double-click.
void clickReturnAction(ReturnsScreen* screen, int index, bool twice = false)
{
    // The row is scrolled into view before actionRect is asked, so the rectangle used below is the
    // button's place in the viewport as it is painted now.
    screen->listView()->scrollTo(screen->model().index(index));
    QWidget* viewport = screen->listView()->viewport();
    const QRect button = screen->actionRect(index);
    // On failure QVERIFY2 returns from this helper only; the calling test has the failure recorded
    // but carries on to its own next line.
    QVERIFY2(!button.isEmpty(), "the return shows no decision button");
    const QPointF inside = button.center();
    // A single click is press then release. twice adds a double-click and a second release, which
    // is the event order Qt receives from a real double-click.
    QList<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice) {
        types << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
    }
    for (const QEvent::Type type : types) {
        // buttons() is LeftButton while the button is held and NoButton after release, matching
        // the held-buttons state a real mouse reports with each event.
        QMouseEvent event(type, inside, viewport->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once and synchronously, so the caller can check the row's running
        // state straight after this helper returns.
        QApplication::sendEvent(viewport, &event);
    }
}

// One role of a list row read as text. An index past the model gives an invalid QModelIndex, whose
// data converts to an empty string.
QString returnText(ReturnsScreen& screen, int index, int role)
{
    return screen.model().index(index).data(role).toString();
}

// Reads the model's runningRole for the row, which the tests below expect to be true from the
// press until the decision and its reload have ended.
bool returnRunning(ReturnsScreen& screen, int index)
{
    return screen.model().index(index).data(ReturnListModel::runningRole).toBool();
}

// Which list screen a row of rowsAreSizedForADesktop exercises; the data table stores it as an int
// and the test casts it back.
enum class ShownList { returns, offers, statement };

// Thirty rows of a list, each with every text its row shows.
QByteArray thirtyRows(ShownList page)
{
    // Every row carries long Arabic texts and all the fields its row shows, so the width check in
    // rowsAreSizedForADesktop measures texts at realistic length.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int i = 1; i <= 30; ++i) {
        switch (page) {
        case ShownList::returns:
            rows.push_back({{"id", i},
                            {"return_number", "RET-" + std::to_string(i)},
                            {"status", "collected"},
                            {"reason", "عبوات تالفة أثناء النقل"},
                            {"items", nlohmann::ordered_json::array()}});
            break;
        case ShownList::offers:
            rows.push_back({{"id", i},
                            {"title_ar", "خصم الشتاء على المضادات"},
                            {"offer_type", "discount"},
                            {"min_quantity", 12},
                            {"starts_at", "2025-01-01T00:00:00Z"},
                            {"ends_at", "2025-03-31T21:00:00Z"},
                            {"is_active", i % 2 == 0}});
            break;
        case ShownList::statement:
            // Statement entry ids are sent as strings here, unlike the numeric ids of the return
            // and offer rows.
            rows.push_back({{"id", std::to_string(i)},
                            {"description_ar", "فاتورة مبيعات لصيدلية الشفاء"},
                            {"document_number", "INV-2025-" + std::to_string(1000 + i)},
                            {"balance_after_iqd", 1250000 + i}});
            break;
        }
    }
    // A statement answer nests its rows under entries.data beside a summary balance, while returns
    // and offers put the rows directly under data.
    const nlohmann::ordered_json answer =
        page == ShownList::statement
            ? nlohmann::ordered_json{{"summary", {{"balance", 5000}}}, {"entries", {{"data", rows}}}}
            : nlohmann::ordered_json{{"data", rows}};
    return QByteArray::fromStdString(answer.dump());
}

// Four returns covering each case the list draws: RET-7 requested (review button, two items with
// requested quantities); RET-8 collected (receive button, one item approved and one without
// approved_quantity); id 9 approved, with no number, a null reason and no button; and id "10"
// given as text, which returnId rejects.
const QByteArray fourReturns = R"({"data":[
    {"id":7,"return_number":"RET-7","status":"requested","reason":"تالف","items":[
        {"id":71,"requested_quantity":5},{"id":72,"requested_quantity":2}]},
    {"id":8,"return_number":"RET-8","status":"collected","reason":"منتهي","items":[
        {"id":81,"requested_quantity":3,"approved_quantity":3},{"id":82,"requested_quantity":1}]},
    {"id":9,"status":"approved","reason":null,"items":[]},
    {"id":"10","return_number":"RET-10","status":"requested","items":[]}]})";

} // namespace

// Returns, offers and the finance statement against a loopback service through the real client stack.
class TestWarehousePages : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test slot: local time is fixed to Baghdad's so formatted times are
    // the same on any machine, and the program's theme is applied so row sizes match what users
    // get.
    void initTestCase()
    {
        // Offer times and the printout's saved-at time are shown in local time. With the zone
        // fixed, 21:30Z reads as 00:30 of the next day, as offerRules expects.
        useBaghdadTime();
        ui::Theme::apply(*qApp);
    }

    // The picking list is saved as a PDF beside its print button, also for an order whose pharmacy is not an
    // object and whose items are not a list, which the screen shows.
    void pickingListSavesAsPdfFromTheOrderShown()
    {
        // The temporary directory and the PDF FakePrinting wrote into it are removed when the test
        // ends.
        QTemporaryDir directory;
        auto printing = std::make_shared<FakePrinting>(directory.path());
        // Printing::install is process-wide, so the test installs nullptr again at the end to keep
        // later tests free of this printer.
        Printing::install(printing);
        WarehouseFixture f;
        // pharmacy is a plain string and items is an object, not the expected object and array;
        // the screen still shows the order and builds its picking list.
        f.server.route("GET", "/api/v1/warehouse/orders/1",
                       ScriptedAnswer::json(200, R"({"id":1,"order_number":"ORD-77","status":"submitted",
                           "pharmacy":"صيدلية النور","items":{"id":3}})"));
        QWidget window;
        auto* screen = new OrderFulfilmentScreen(f.service, 1);
        showFilled(window, screen);
        auto* save = screen->findChild<QPushButton*>("savePickingListPdfButton");
        QVERIFY(save);
        // The save button stays disabled until the order has loaded, so the test waits for it to
        // become enabled before clicking.
        QTRY_VERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The message is compared right after the click without waiting, so saving finishes within
        // the click handler.
        QCOMPARE(transientText(screen), ui::DocumentOutput::savedMessage);
        QCOMPARE(printing->saved.size(), 1);
        QVERIFY(pdfPages(printing->saved.first()).join(QLatin1Char('\n')).contains(QStringLiteral("ORD-77")));
        // Only one request: the PDF is built from the order already shown, without reading the
        // order again.
        QCOMPARE(f.server.requestCount(), 1);
        Printing::install(nullptr);
    }

    // ---- returns

    void returnActionItems_data()
    {
        // Each row gives a return object, whether the action is review (true) or receive (false),
        // and the exact JSON its items must dump to. The comparison is byte for byte, so member
        // order and number formatting both matter.
        QTest::addColumn<QByteArray>("returnObject");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QByteArray>("items");
        // Review approves exactly what was requested: requested_quantity 5 becomes
        // approved_quantity 5 for item 1.
        QTest::newRow("review approves what was requested")
            << QByteArray(R"({"items":[{"id":1,"requested_quantity":5},{"id":2,"requested_quantity":2}]})") << true
            << QByteArray(R"([{"id":1,"approved_quantity":5},{"id":2,"approved_quantity":2}])");
        // Receive copies approved_quantity into received_quantity; item 2 was never approved, so
        // it is received as 0 even though 2 were requested.
        QTest::newRow("receipt takes what was approved, 0 when absent")
            << QByteArray(R"({"items":[{"id":1,"requested_quantity":4,"approved_quantity":3},{"id":2,"requested_quantity":2}]})")
            << false << QByteArray(R"([{"id":1,"received_quantity":3},{"id":2,"received_quantity":0}])");
        QTest::newRow("null quantity is 0") << QByteArray(R"({"items":[{"id":1,"requested_quantity":null}]})") << true
                                            << QByteArray(R"([{"id":1,"approved_quantity":0}])");
        // Values are copied without conversion: the text "6" stays text, 1.5 stays 1.5, and a
        // missing id is written as null.
        QTest::newRow("ids and quantities pass as received")
            << QByteArray(R"({"items":[{"id":"a1","requested_quantity":"6"},{"requested_quantity":1.5}]})") << true
            << QByteArray(R"([{"id":"a1","approved_quantity":"6"},{"id":null,"approved_quantity":1.5}])");
        QTest::newRow("empty items stay an empty list") << QByteArray(R"({"items":[]})") << false << QByteArray("[]");
        // Without any items member the result is still an empty array, so the request body always
        // carries a list.
        QTest::newRow("absent items") << QByteArray(R"({"id":3})") << true << QByteArray("[]");
    }

    // Dumps the built items with nlohmann's compact default dump, with no spaces, and compares
    // them to the expected bytes.
    void returnActionItems()
    {
        QFETCH(QByteArray, returnObject);
        QFETCH(bool, review);
        QFETCH(QByteArray, items);
        const auto kind = review ? ReturnAction::Kind::review : ReturnAction::Kind::receive;
        QCOMPARE(QByteArray::fromStdString(ReturnAction::items(kind, nlohmann::ordered_json::parse(returnObject)).dump()),
                 items);
    }

    void returnIdsAndStatuses()
    {
        using nlohmann::ordered_json;
        // returnId accepts only a JSON number: 7 and 7.0 both give 7, while the text "7" and a
        // missing id give no id.
        QVERIFY(ReturnAction::returnId(ordered_json::parse(R"({"id":7})")) == std::optional<qint64>(7));
        QVERIFY(ReturnAction::returnId(ordered_json::parse(R"({"id":7.0})")) == std::optional<qint64>(7));
        QVERIFY(!ReturnAction::returnId(ordered_json::parse(R"({"id":"7"})")));
        QVERIFY(!ReturnAction::returnId(ordered_json::parse(R"({})")));
        // Beyond the signed range the id would wrap negative and name another return's path.
        QVERIFY(!ReturnAction::returnId(ordered_json::parse(R"({"id":18446744073709551615})")));
        // 9223372036854775808 is one past qint64's maximum; like the unsigned 64-bit maximum above
        // it, nlohmann parses it as an unsigned number, and it is refused instead of narrowed.
        QVERIFY(!ReturnAction::returnId(ordered_json::parse(R"({"id":9223372036854775808})")));
        QVERIFY(ReturnAction::returnId(ordered_json::parse(R"({"id":9223372036854775807})")) ==
                std::optional<qint64>(std::numeric_limits<qint64>::max()));
        // forStatus maps only the two exact lowercase statuses checked here to an action:
        // requested to review, collected to receive.
        QVERIFY(ReturnAction::forStatus(QStringLiteral("requested")) == std::optional(ReturnAction::Kind::review));
        QVERIFY(ReturnAction::forStatus(QStringLiteral("collected")) == std::optional(ReturnAction::Kind::receive));
        // Matching is case-sensitive ("Requested" gets no action), and the empty string and the
        // other statuses in the loop get none either.
        for (const char* other : {"approved", "received", "rejected", "", "Requested"}) {
            QVERIFY(!ReturnAction::forStatus(QString::fromLatin1(other)));
        }
    }

    void returnsListShowsStatusWordsAndTheirButtons()
    {
        WarehouseFixture f;
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        ReturnsScreen screen(f.service);
        // The constructor starts the first read at once, so right after construction the stack
        // shows the loading page.
        QCOMPARE(currentPageName(&screen, "returnsStack"), QStringLiteral("loadingPage"));
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPageName(&screen, "returnsStack"), QStringLiteral("returnsList"));
        QCOMPARE(screen.model().rowCount(), 4);
        QCOMPARE(returnText(screen, 0, ReturnListModel::titleRole), QStringLiteral("RET-7"));
        // The status and reason texts are Arabic labels with a prefix; the raw status "requested"
        // is shown as a word, not as sent.
        QCOMPARE(returnText(screen, 0, ReturnListModel::statusRole), QStringLiteral("الحالة: بانتظار الاعتماد"));
        QCOMPARE(returnText(screen, 0, ReturnListModel::reasonRole), QStringLiteral("السبب: تالف"));
        QCOMPARE(returnText(screen, 0, ReturnListModel::actionRole), ReturnAction::reviewButtonText);
        QCOMPARE(returnText(screen, 1, ReturnListModel::actionRole), ReturnAction::receiveButtonText);
        // Row 2 (id 9) has no return_number, so the title falls back to a generic word. Its null
        // reason leaves only the prefix, and status approved gives no action, so actionRole is
        // empty.
        QCOMPARE(returnText(screen, 2, ReturnListModel::titleRole), QStringLiteral("مرتجع"));
        QCOMPARE(returnText(screen, 2, ReturnListModel::statusRole),
                 QStringLiteral("الحالة: معتمد، بانتظار الاستلام من الصيدلية"));
        QCOMPARE(returnText(screen, 2, ReturnListModel::reasonRole), QStringLiteral("السبب: "));
        QVERIFY(returnText(screen, 2, ReturnListModel::actionRole).isEmpty());
        // The first request is the whole list's: no query.
        QCOMPARE(f.server.requests().first().target, returnsPath);
    }

    // A desktop window shows many rows: in a wide list each row is one line with every text of the row whole,
    // side by side, no taller than ten rows in the program's window allow; a narrow list stacks them as before.
    void rowsAreSizedForADesktop_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QList<int>>("roles");
        // The tallest a row may be for ten to stand whole in the list in the program's 1440 x 900 window: the
        // returns tab's list is about 675 pixels tall, the offers' 725 and the statement's 680.
        QTest::addColumn<int>("tallest");
        // The limits come from the heights in the comment above divided by ten and rounded down:
        // 675 / 10 gives 67, 725 / 10 gives 72 and 680 / 10 gives 68.
        QTest::newRow("returns") << int(ShownList::returns) << returnsPath
                                 << QList<int>{ReturnListModel::titleRole, ReturnListModel::statusRole,
                                               ReturnListModel::reasonRole, ReturnListModel::actionRole}
                                 << 67;
        QTest::newRow("offers") << int(ShownList::offers) << offersPath
                                << QList<int>{OfferListModel::titleRole, OfferListModel::subtitleRole} << 72;
        QTest::newRow("statement") << int(ShownList::statement) << statementPath
                                   << QList<int>{StatementEntryModel::titleRole, StatementEntryModel::documentRole,
                                                 StatementEntryModel::balanceRole}
                                   << 68;
    }

    void rowsAreSizedForADesktop()
    {
        QFETCH(int, page);
        QFETCH(QByteArray, path);
        QFETCH(QList<int>, roles);
        QFETCH(int, tallest);
        WarehouseFixture f;
        f.server.route("GET", path, ScriptedAnswer::json(200, thirtyRows(ShownList(page))));
        QWidget window;
        QWidget* screen = nullptr;
        QListView* list = nullptr;
        // The generic lambda accepts any of the three screen types, since each has listView(), and
        // keeps the screen as a plain QWidget together with its list.
        const auto take = [&](auto* shown) {
            screen = shown;
            list = shown->listView();
        };
        switch (ShownList(page)) {
        case ShownList::returns:
            take(new ReturnsScreen(f.service));
            break;
        case ShownList::offers:
            take(new OffersScreen(f.service));
            break;
        case ShownList::statement:
            take(new FinanceStatementScreen(f.service));
            break;
        }
        showFilled(window, screen);
        // Waiting until the window is exposed gives it a real layout pass, so visualRect reports
        // laid-out geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 30);
        const QModelIndex first = list->model()->index(0, 0);
        // Row geometry exists only after layout; until then the first row's rectangle can be zero
        // high, hence the retrying check.
        QTRY_VERIFY(list->visualRect(first).height() > 0);
        const int wideHeight = list->visualRect(first).height();
        QVERIFY2(wideHeight <= tallest, qPrintable(QString::number(wideHeight)));
        // paintedTexts records the strings drawn into the viewport. Each role's text is split at
        // newlines, as a stacked row draws it, and each piece must be among the painted texts in
        // full.
        const auto painted = paintedTexts(list->viewport());
        for (const int role : roles) {
            for (const QString& text : first.data(role).toString().split(QLatin1Char('\n'))) {
                QVERIFY2(painted->showsWhole(text), qPrintable(text + " | " + painted->joined()));
            }
        }

        // At 700 pixels wide the first row grows taller than its wide height, so the texts stack.
        // Widening back returns exactly the wide height, so the layout switches in both
        // directions.
        window.resize(700, 900);
        QTRY_VERIFY(list->visualRect(first).height() > wideHeight);
        window.resize(1440, 900);
        QTRY_COMPARE(list->visualRect(first).height(), wideHeight);
    }

    void returnActionSendsItsBodyThenReloadsAndSaysSo_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        // Index 0 is RET-7 (requested, so review) and index 1 is RET-8 (collected, so receive).
        // The bodies are what ReturnAction::items builds from fourReturns.
        QTest::newRow("review") << 0 << QByteArray(returnsPath + "/7/review")
                                << QByteArray(R"({"items":[{"id":71,"approved_quantity":5},{"id":72,"approved_quantity":2}]})");
        // Item 82 has no approved_quantity, so it is received as 0, as in returnActionItems.
        QTest::newRow("receive") << 1 << QByteArray(returnsPath + "/8/receive")
                                 << QByteArray(R"({"items":[{"id":81,"received_quantity":3},{"id":82,"received_quantity":0}]})");
    }

    void returnActionSendsItsBodyThenReloadsAndSaysSo()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        WarehouseFixture f;
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        // The answer's own message is not what the user sees; the screen shows its fixed
        // successMessage instead.
        f.server.route("POST", path, ScriptedAnswer::json(200, R"({"message":"ok"})"));
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        clickReturnAction(screen, index);
        QTRY_COMPARE(transientText(screen), ReturnsScreen::successMessage);
        const auto posts = f.requestsTo("POST", path);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().body, body);
        // The decision is sent as UTF-8 JSON with exactly this content-type.
        QCOMPARE(posts.first().header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Two list reads: the first load and the reload that follows a successful action.
        QCOMPARE(f.requestsTo("GET", returnsPath).size(), 2);
    }

    void returnWithoutItemsSendsAnEmptyListAndAnIdThatIsNoNumberSendsNothing()
    {
        WarehouseFixture f;
        f.server.route("GET", returnsPath,
                       ScriptedAnswer::json(200, R"({"data":[{"id":5,"status":"requested","items":[]},
                           {"id":"6","status":"requested","items":[]}]})"));
        f.server.route("POST", returnsPath + "/5/review", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        // Row 1 has the text id "6", which returnId rejects. No request goes out, the
        // cannot-read-number message is shown, and the count stays at the single list read.
        screen->runAction(1);
        QTRY_VERIFY(!transientText(screen).isEmpty());
        QCOMPARE(transientText(screen), QStringLiteral("تعذر قراءة رقم المرتجع."));
        QCOMPARE(f.server.requestCount(), 1);
        // Row 0 has an empty items list, and its review body still carries "items": [].
        screen->runAction(0);
        QTRY_COMPARE(transientText(screen), ReturnsScreen::successMessage);
        QCOMPARE(f.requestsTo("POST", returnsPath + "/5/review").first().body, QByteArray(R"({"items":[]})"));
    }

    // A double-click on the button sends the decision once; the button stays disabled until the decision and its
    // reload have ended.
    void aReturnWhoseDecisionRunsIsNotSentAgain()
    {
        WarehouseFixture f;
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        // The 300 ms delay keeps the POST in flight while the double-click's second press and the
        // direct runAction call below arrive.
        slow.delayBeforeHeadersMs = 300;
        f.server.route("POST", returnsPath + "/7/review", slow);
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        clickReturnAction(screen, 0, true);
        // The row is marked running synchronously within the first click, before any answer has
        // come back.
        QVERIFY(returnRunning(*screen, 0));
        // A programmatic runAction on a running row asks for nothing either, so the single-send
        // rule holds in the screen and not only in the painted button.
        screen->runAction(0);
        QTRY_COMPARE(transientText(screen), ReturnsScreen::successMessage);
        QCOMPARE(f.requestsTo("POST", returnsPath + "/7/review").size(), 1);
        // By the time the success message shows, the row is no longer running.
        QVERIFY(!returnRunning(*screen, 0));
    }

    // Enter on the focused row (reached with Tab) asks for its decision once: a held key's repeats ask nothing,
    // and neither does a press on another row that is released on the button.
    void aDecisionIsAskedOncePerKeyPressOrClick()
    {
        WarehouseFixture f;
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        f.server.route("POST", returnsPath + "/7/review", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!screen->isLoading());
        QListView* list = screen->listView();
        // Tab moves focus only inside an active window, so the window is activated and the test
        // waits for it before tabbing.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The refresh QToolButton is the first tool button found. Tab from it must land on the
        // list, so the list follows it in the tab chain.
        auto* refresh = screen->findChild<QToolButton*>();
        refresh->setFocus(Qt::TabFocusReason);
        QTest::keyClick(refresh, Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        // Enter acts on the current row, so row 0 (RET-7, review) is made current.
        list->setCurrentIndex(screen->model().index(0));

        // A press without auto-repeat starts the current row's decision synchronously, which is
        // checked straight after.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QVERIFY(returnRunning(*screen, 0));
        QTRY_COMPARE(transientText(screen), ReturnsScreen::successMessage);
        QVERIFY(!returnRunning(*screen, 0));
        QCOMPARE(f.requestsTo("POST", returnsPath + "/7/review").size(), 1);

        // The last constructor argument marks the press as an auto-repeat of a held key; the
        // screen starts nothing for it.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(list, &repeat);
        QVERIFY(!returnRunning(*screen, 0));

        // Pressed on the second row's texts, released on the first row's button.
        QWidget* viewport = list->viewport();
        // Pressed on row 1's text and released over row 0's button: a click counts only when it
        // begins and ends on the same button.
        const QPointF elsewhere = list->visualRect(screen->model().index(1)).center();
        const QPointF button = screen->actionRect(0).center();
        QMouseEvent press(QEvent::MouseButtonPress, elsewhere, viewport->mapToGlobal(elsewhere), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, button, viewport->mapToGlobal(button), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        QVERIFY(!returnRunning(*screen, 0));
        QCOMPARE(f.requestsTo("POST", returnsPath + "/7/review").size(), 1);
    }

    // The action's own reload was overtaken by a newer load that failed: the list shows the failure, and so does
    // the message.
    void actionReportsWhatTheListEndsUpShowing()
    {
        WarehouseFixture f;
        // Order of answers: the first list read succeeds, the action's reload answers 400 ms late,
        // and every later read (the manual reload) gets the 403 route.
        f.server.enqueue("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        ScriptedAnswer slowList = ScriptedAnswer::json(200, fourReturns);
        slowList.delayBeforeHeadersMs = 400;
        f.server.enqueue("GET", returnsPath, slowList);
        f.server.route("GET", returnsPath, ScriptedAnswer::json(403, R"({"message":"لا تملك صلاحية عرض المرتجعات."})"));
        f.server.route("POST", returnsPath + "/7/review", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        screen->runAction(0);
        // Once the action's reload has gone out, a manual reload is started while the slow answer
        // is still on its way; the newer read decides what is shown.
        QTRY_COMPARE(f.requestsTo("GET", returnsPath).size(), 2);
        screen->reload();
        QTRY_VERIFY(!transientText(screen).isEmpty());
        // The message is the failed newer load's text, not successMessage, and the error page
        // replaces the list.
        QCOMPARE(transientText(screen), QStringLiteral("لا تملك صلاحية عرض المرتجعات."));
        QCOMPARE(currentPageName(screen, "returnsStack"), QStringLiteral("errorPage"));
    }

    // A decision whose answer never came (the connection closed, or the answer cut short, after the request went
    // out) may have been saved: the list is reloaded (here from the saved copy, as the lost connection counts
    // against the service) and the user is told the result is unknown, not given the transport's words.
    void decisionWithoutAnAnswerReloadsAndSaysTheResultIsUnknown_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("connection closed") << false;
        QTest::newRow("answer cut short") << true;
    }

    void decisionWithoutAnAnswerReloadsAndSaysTheResultIsUnknown()
    {
        QFETCH(bool, cutShort);
        WarehouseFixture f;
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        // The cut-short answer promises 40 body bytes through Content-Length but sends only the 11
        // bytes of {"message": before closing; the other row closes the connection without any
        // answer.
        f.server.route("POST", returnsPath + "/7/review",
                       cutShort ? ScriptedAnswer::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                      "Content-Length: 40\r\n\r\n{\"message\":",
                                                      ScriptedAnswer::End::close)
                                : ScriptedAnswer::closeWithoutAnswer());
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        // The spy is attached after the first load has ended, so it counts only the reload that
        // follows the decision; exactly one reload settles.
        QSignalSpy settled(screen, &ReturnsScreen::loadSettled);
        clickReturnAction(screen, 0);
        QTRY_VERIFY(!transientText(screen).isEmpty());
        // unknownMessage replaces whatever transport error text the client received.
        QCOMPARE(transientText(screen), ReturnsScreen::unknownMessage);
        QCOMPARE(settled.count(), 1);
        QCOMPARE(f.requestsTo("POST", returnsPath + "/7/review").size(), 1);
    }

    void refusedActionKeepsTheListAndShowsTheServiceText()
    {
        WarehouseFixture f;
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        f.server.route("POST", returnsPath + "/7/review",
                       ScriptedAnswer::json(422, R"({"message":"تمت مراجعة هذا المرتجع مسبقاً."})"));
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        // A 422 refusal shows the service's message text, the list is not reloaded (one read in
        // all), and the list page stays shown.
        screen->runAction(0);
        QTRY_COMPARE(transientText(screen), QStringLiteral("تمت مراجعة هذا المرتجع مسبقاً."));
        QCOMPARE(f.requestsTo("GET", returnsPath).size(), 1);
        QCOMPARE(currentPageName(screen, "returnsStack"), QStringLiteral("returnsList"));
    }

    void failedReloadAfterAnActionReplacesTheSuccessMessageAndOffersARetry()
    {
        WarehouseFixture f;
        // Only the first read succeeds; the 403 route answers every later read, including the
        // reload after the successful receive.
        f.server.enqueue("GET", returnsPath, ScriptedAnswer::json(200, fourReturns));
        f.server.route("GET", returnsPath, ScriptedAnswer::json(403, R"({"message":"لا تملك صلاحية عرض المرتجعات."})"));
        f.server.route("POST", returnsPath + "/8/receive", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* screen = new ReturnsScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        // Row 1 is RET-8, collected, so its action is receive to /8/receive.
        screen->runAction(1);
        // The reload's failure text replaces the success message of the action it followed.
        QTRY_COMPARE(transientText(screen), QStringLiteral("لا تملك صلاحية عرض المرتجعات."));
        QCOMPARE(currentPageName(screen, "returnsStack"), QStringLiteral("errorPage"));
        QCOMPARE(labelIn(screen, "errorText"), QStringLiteral("لا تملك صلاحية عرض المرتجعات."));

        // Routing the same path again replaces the 403 answer. "data": null counts as no returns,
        // so the retry leads to the empty page.
        f.server.route("GET", returnsPath, ScriptedAnswer::json(200, R"({"data":null})"));
        QTest::mouseClick(screen->findChild<QPushButton*>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(currentPageName(screen, "returnsStack"), QStringLiteral("emptyPage"));
        QCOMPARE(labelIn(screen, "emptyText"), QStringLiteral("لا توجد طلبات مرتجعات حالياً."));
        // The empty page still reloads on F5.
        screen->findChild<QWidget*>("emptyPage")->setFocus();
        QTest::keyClick(screen->findChild<QWidget*>("emptyPage"), Qt::Key_F5);
        // Four reads in all: the first load, the reload after receive, the retry and F5 on the
        // empty page.
        QTRY_COMPARE(f.requestsTo("GET", returnsPath).size(), 4);
    }

    // ---- offers

    void offerRules_data()
    {
        // Columns: the offer JSON, then the expected title, offer_type, minimum quantity, active
        // flag and the two-line subtitle from OffersScreen::subtitle.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("subtitle");
        // The left-to-right mark goes before each date so it keeps its order inside Arabic text;
        // an absent date adds nothing, which leaves two spaces between the words around it.
        const QString ltr = ui::Bidi::leftToRightMark;
        // With only an id: a generic default title, type general shown as an Arabic word, minimum
        // 1, and inactive.
        QTest::newRow("nothing but an id") << QByteArray(R"({"id":1})") << "عرض" << "general" << qint64(1) << false
                                           << "النوع: عام • حد الكمية: 1\nمن  إلى ";
        QTest::newRow("all members") << QByteArray(R"({"id":2,"title_ar":"خصم 10%","offer_type":"discount",
            "min_quantity":12,"is_active":true,"starts_at":"2026-12-01","ends_at":"2026-12-31"})")
                                     << "خصم 10%" << "discount" << qint64(12) << true
                                     << QStringLiteral("النوع: خصم • حد الكمية: 12\nمن ") + ltr +
                                            QStringLiteral("2026-12-01 إلى ") + ltr + QStringLiteral("2026-12-31");
        // Times of day read in local (here Baghdad's) time; an unknown type as the service wrote it.
        QTest::newRow("times, unknown type") << QByteArray(R"({"offer_type":"flash","starts_at":"2026-12-01T21:30:00Z",
            "ends_at":"2026-12-31T20:59:00.000000Z"})") << "عرض" << "flash" << qint64(1) << false
                                             << QStringLiteral("النوع: flash • حد الكمية: 1\nمن ") + ltr +
                                                    QStringLiteral("2026-12-02 00:30 إلى ") + ltr +
                                                    QStringLiteral("2026-12-31 23:59");
        // is_active as the number 1 or the text "1" is on, and min_quantity given as the text "7"
        // reads as 7.
        QTest::newRow("active as number 1, minimum as text") << QByteArray(R"({"is_active":1,"min_quantity":"7"})")
                                                             << "عرض" << "general" << qint64(7) << true
                                                             << "النوع: عام • حد الكمية: 7\nمن  إلى ";
        QTest::newRow("active as text 1") << QByteArray(R"({"is_active":"1"})") << "عرض" << "general" << qint64(1)
                                          << true << "النوع: عام • حد الكمية: 1\nمن  إلى ";
        // The text "true" is off, and a fractional minimum of 2.5 is not taken, so the minimum
        // falls back to 1.
        QTest::newRow("active as text true is off") << QByteArray(R"({"is_active":"true","min_quantity":2.5})")
                                                    << "عرض" << "general" << qint64(1) << false
                                                    << "النوع: عام • حد الكمية: 1\nمن  إلى ";
        // A minimum of 0 is kept as 0, not replaced by the default 1, while is_active 0 is off.
        QTest::newRow("zero minimum stays, 0 is off") << QByteArray(R"({"is_active":0,"min_quantity":0})") << "عرض"
                                                      << "general" << qint64(0) << false
                                                      << "النوع: عام • حد الكمية: 0\nمن  إلى ";
        // An unreadable minimum falls back to 1, and is_active 2 is off as well.
        QTest::newRow("unreadable minimum") << QByteArray(R"({"min_quantity":"ten","is_active":2})") << "عرض"
                                            << "general" << qint64(1) << false
                                            << "النوع: عام • حد الكمية: 1\nمن  إلى ";
    }

    void offerRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, type);
        QFETCH(qint64, minimum);
        QFETCH(bool, active);
        QFETCH(QString, subtitle);
        // Offer::parse reads one offer object; each parsed field and the subtitle built from it
        // are checked against the row.
        const Offer offer = Offer::parse(nlohmann::ordered_json::parse(json));
        QCOMPARE(offer.title, title);
        QCOMPARE(offer.offerType, type);
        QCOMPARE(offer.minQuantity, minimum);
        QCOMPARE(offer.isActive, active);
        QCOMPARE(OffersScreen::subtitle(offer), subtitle);
    }

    void offersPageStartsWithTheExplanationAlsoWhenEmpty()
    {
        WarehouseFixture f;
        f.server.route("GET", offersPath, ScriptedAnswer::json(200, R"({"data":[]})"));
        OffersScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPageName(&screen, "offersStack"), QStringLiteral("emptyPage"));
        auto* emptyPage = screen.findChild<QWidget*>("emptyPage");
        // The explanation block sits inside the empty page as well, so a user without offers still
        // sees it.
        QCOMPARE(labelIn(emptyPage->findChild<QWidget*>("offersExplanation"), "explanationText"),
                 OffersScreen::explanation);
        QCOMPARE(screen.model().rowCount(), 0);
        QCOMPARE(screen.title(), QStringLiteral("العروض التجارية"));
    }

    // The service pages the offers (20 a page, newest first): every page is reachable by scrolling, an offer
    // that moved onto the next page while the user read is shown once, and an element without a usable id on
    // a later page is left out too.
    void offersAreReadPageByPageAsTheUserScrolls()
    {
        WarehouseFixture f;
        // Page 1 holds ids 40 down to 21, twenty offers newest first, and last_page 2 tells the
        // screen a second page exists.
        nlohmann::ordered_json first = {{"current_page", 1}, {"last_page", 2}, {"data", nlohmann::ordered_json::array()}};
        for (int id = 40; id > 20; --id) {
            first["data"].push_back({{"id", id}, {"title_ar", "offer " + std::to_string(id)}});
        }
        f.server.enqueue("GET", offersPath, ScriptedAnswer::json(200, QByteArray::fromStdString(first.dump())));
        // Page 2 repeats offer 21, which moved down while the user read, and holds an element with
        // id 0 and the real oldest offer 20. The list ends with 20 + 1 = 21 offers.
        f.server.route("GET", offersPath, ScriptedAnswer::json(200, R"({"current_page":2,"last_page":2,
            "data":[{"id":21,"title_ar":"offer 21"},{"id":0},{"id":20,"title_ar":"الأقدم","is_active":true}]})"));
        QWidget window;
        auto* screen = new OffersScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(f.server.requests().first().target, offersPath);
        // Reaching the end of the list is what asks for the next page.
        screen->listView()->scrollToBottom();
        QTRY_COMPARE(screen->offers().size(), 21);
        // The second read asks for its page in the query string.
        QCOMPARE(f.requestsTo("GET", offersPath).at(1).target, offersPath + "?page=2");
        QCOMPARE(screen->offers().last().id, qint64(20));
        QCOMPARE(screen->model().index(20).data(OfferListModel::titleRole).toString(), QStringLiteral("الأقدم"));
        QVERIFY(screen->model().index(20).data(OfferListModel::activeRole).toBool());
        // The page triggers must be idle and every answer delivered before reads are counted; with
        // last_page reached, only two reads happened.
        QTRY_VERIFY(pageTriggersSettled(screen));
        QVERIFY(f.server.waitForAnswers());
        QCOMPARE(f.requestsTo("GET", offersPath).size(), 2);
    }

    // Switching an offer on a later page reads again every page listed and shows them together: the offer is
    // still there, in its new state, and keeps the focus.
    void offerSwitchedOnALaterPageStaysInSightAfterTheReload()
    {
        WarehouseFixture f;
        // Builds one page answer: page 1 with twenty offers, or page 2 with offer 20 alone in the
        // chosen active state.
        const auto page = [](int number, bool oldestActive) {
            nlohmann::ordered_json body = {{"current_page", number}, {"last_page", 2},
                                           {"data", nlohmann::ordered_json::array()}};
            if (number == 1) {
                for (int id = 40; id > 20; --id) {
                    body["data"].push_back({{"id", id}, {"title_ar", "offer " + std::to_string(id)}});
                }
            } else {
                body["data"].push_back({{"id", 20}, {"title_ar", "الأقدم"}, {"is_active", oldestActive}});
            }
            return ScriptedAnswer::json(200, QByteArray::fromStdString(body.dump()));
        };
        // Four reads in order: two on opening and scrolling, and two after the toggle, where page
        // 2 now reports offer 20 as active.
        f.server.enqueue("GET", offersPath, page(1, false));
        f.server.enqueue("GET", offersPath, page(2, false));
        f.server.enqueue("GET", offersPath, page(1, false));
        f.server.enqueue("GET", offersPath, page(2, true));
        f.server.route("POST", offersPath + "/20/toggle", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* screen = new OffersScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        screen->listView()->scrollToBottom();
        QTRY_COMPARE(screen->offers().size(), 21);
        QTRY_VERIFY(pageTriggersSettled(screen));
        int rowsWhenSettled = -1;
        // The row count is taken when loading settles after the toggle, so 21 shows that both
        // pages were read again and joined, not only page 1's 20.
        connect(screen, &OffersScreen::loadSettled, screen, [&] { rowsWhenSettled = int(screen->offers().size()); });
        screen->listView()->setFocus();
        screen->listView()->setCurrentIndex(screen->model().index(20));
        // Space on the focused current row presses its switch; offer 20 was inactive, so the body
        // asks for true.
        QTest::keyClick(screen->listView(), Qt::Key_Space);
        QTRY_COMPARE(rowsWhenSettled, 21);
        QCOMPARE(f.requestsTo("POST", offersPath + "/20/toggle").first().body, QByteArray(R"({"is_active":true})"));
        const QList<RecordedRequest> reads = f.requestsTo("GET", offersPath);
        QCOMPARE(reads.size(), 4);
        QCOMPARE(reads.at(2).target, offersPath);
        QCOMPARE(reads.at(3).target, offersPath + "?page=2");
        QVERIFY(screen->model().index(20).data(OfferListModel::activeRole).toBool());
        // The current row is still 20 after the list was rebuilt from the reload.
        QCOMPARE(screen->listView()->currentIndex().row(), 20);
    }

    // Only an object with a whole id above 0 is an offer: anything else would be offer 0 (or a negative one)
    // whose switch posts to the path of no offer. An id given as the text of a number reads as it does elsewhere.
    void offersListSkipsEntriesWithoutAUsableId_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("listed");
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("number") << QByteArray("3") << false;
        QTest::newRow("text") << QByteArray(R"("عرض")") << false;
        QTest::newRow("list") << QByteArray("[]") << false;
        QTest::newRow("no id") << QByteArray(R"({"title_ar":"بلا رقم"})") << false;
        QTest::newRow("null id") << QByteArray(R"({"id":null})") << false;
        QTest::newRow("id in letters") << QByteArray(R"({"id":"abc"})") << false;
        QTest::newRow("fractional id") << QByteArray(R"({"id":2.5})") << false;
        QTest::newRow("id 0") << QByteArray(R"({"id":0})") << false;
        QTest::newRow("negative id") << QByteArray(R"({"id":-3})") << false;
        QTest::newRow("id as an object") << QByteArray(R"({"id":{"value":5}})") << false;
        QTest::newRow("id as the text of a number") << QByteArray(R"({"id":"9"})") << true;
    }

    void offersListSkipsEntriesWithoutAUsableId()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, listed);
        WarehouseFixture f;
        // Each row puts the candidate element before a valid offer 4, so the list holds either [9,
        // 4] or only [4].
        f.server.route("GET", offersPath,
                       ScriptedAnswer::json(200, R"({"data":[)" + element + R"(,{"id":4,"title_ar":"بونص"}]})"));
        f.server.route("POST", "*", ScriptedAnswer::json(200, "{}"));
        OffersScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPageName(&screen, "offersStack"), QStringLiteral("offersList"));
        QList<qint64> ids;
        for (const Offer& offer : screen.offers()) {
            ids.append(offer.id);
        }
        const QList<qint64> expected = listed ? QList<qint64>({9, 4}) : QList<qint64>({4});
        QCOMPARE(ids, expected);
        QCOMPARE(screen.model().index(int(ids.size()) - 1).data(OfferListModel::titleRole).toString(),
                 QStringLiteral("بونص"));
        // Every switch shown names a real offer.
        for (int i = 0; i < ids.size(); ++i) {
            // A switch request is made for every listed row; each must post to the path of a
            // listed offer.
            screen.requestActive(i, true);
        }
        // Targets of every recorded POST, re-read on each call so the retrying check sees new
        // requests.
        const auto posts = [&f] {
            QList<QByteArray> targets;
            for (const RecordedRequest& request : f.server.requests()) {
                if (request.method == "POST") {
                    targets.append(request.target);
                }
            }
            return targets;
        };
        // One POST per listed offer, and none may target an unlisted id such as 0 or -3.
        QTRY_COMPARE(posts().size(), ids.size());
        for (const QByteArray& target : posts()) {
            QVERIFY2(target == offersPath + "/4/toggle" || target == offersPath + "/9/toggle", target.constData());
        }
    }

    // The switch is pressed with the mouse or, on the focused row, with Enter or Space; it moves only once the
    // reload after the service's answer shows the new state.
    void offerSwitchMovesOnlyAfterTheReload_data()
    {
        QTest::addColumn<int>("key");
        // A key of 0 selects a mouse click on the switch instead of a key press.
        QTest::newRow("mouse") << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void offerSwitchMovesOnlyAfterTheReload()
    {
        QFETCH(int, key);
        WarehouseFixture f;
        f.server.route("GET", offersPath,
                       ScriptedAnswer::json(200, R"({"data":[{"id":4,"title_ar":"بونص","is_active":true}]})"));
        // The POST answer is held back 300 ms, long enough to check that the switch has not moved
        // in the meantime.
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"message":"تم إيقاف العرض."})");
        slow.delayBeforeHeadersMs = 300;
        f.server.route("POST", offersPath + "/4/toggle", slow);
        QWidget window;
        auto* screen = new OffersScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        const auto shownOn = [screen] { return screen->model().index(0).data(OfferListModel::activeRole).toBool(); };
        QVERIFY(shownOn());
        // The list read is routed again before the press, so the reload after the POST answer
        // reads the offer as inactive.
        f.server.route("GET", offersPath,
                       ScriptedAnswer::json(200, R"({"data":[{"id":4,"title_ar":"بونص","is_active":false}]})"));
        if (key == 0) {
            // The switch rectangle is waited for until it is non-empty, so the click lands on the
            // painted switch.
            QTRY_VERIFY(!screen->switchRect(0).isEmpty());
            QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, screen->switchRect(0).center());
        } else {
            screen->listView()->setFocus();
            screen->listView()->setCurrentIndex(screen->model().index(0));
            QTest::keyClick(screen->listView(), Qt::Key(key));
            // A held key asks once.
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(screen->listView(), &repeat);
        }
        // Straight after the press the switch still shows on: it moves only with the reloaded
        // state.
        QVERIFY(shownOn());
        QTRY_COMPARE(f.requestsTo("POST", offersPath + "/4/toggle").size(), 1);
        QCOMPARE(f.requestsTo("POST", offersPath + "/4/toggle").first().body, QByteArray(R"({"is_active":false})"));
        QTRY_COMPARE(f.requestsTo("GET", offersPath).size(), 2);
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(!shownOn());
        QCOMPARE(f.requestsTo("POST", offersPath + "/4/toggle").size(), 1);
        // A successful switch shows no transient message; the service's answer text is not
        // displayed.
        QCOMPARE(transientText(screen), QString());
    }

    void refusedSwitchShowsTheMessageAndKeepsTheList()
    {
        WarehouseFixture f;
        f.server.route("GET", offersPath, ScriptedAnswer::json(200, R"({"data":[{"id":4,"is_active":false}]})"));
        f.server.route("POST", offersPath + "/4/toggle", ScriptedAnswer::json(404, R"({"message":"العرض غير موجود."})"));
        QWidget window;
        auto* screen = new OffersScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        // Offer 4 is inactive, so it is asked to turn on. The 404 shows the service's text, no
        // reload follows, and the switch stays off.
        screen->requestActive(0, true);
        QTRY_COMPARE(transientText(screen), QStringLiteral("العرض غير موجود."));
        QCOMPARE(f.requestsTo("POST", offersPath + "/4/toggle").first().body, QByteArray(R"({"is_active":true})"));
        QCOMPARE(f.requestsTo("GET", offersPath).size(), 1);
        QVERIFY(!screen->model().index(0).data(OfferListModel::activeRole).toBool());
    }

    void failedOffersLoadShowsTheMessageInPlaceOfTheList()
    {
        WarehouseFixture f;
        f.server.route("GET", offersPath, ScriptedAnswer::json(403, R"({"message":"لا تملك صلاحية عرض العروض."})"));
        OffersScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPageName(&screen, "offersStack"), QStringLiteral("errorPage"));
        // The failed read's message appears on the error page in place of the list.
        QCOMPARE(labelIn(&screen, "errorText"), QStringLiteral("لا تملك صلاحية عرض العروض."));
    }

    // ---- finance statement

    void statementAmountsAndFallbacks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QStringList>("entries");
        // Each amount follows a left-to-right mark, so that a minus sign stays in front of its digits.
        const QString ltr = ui::Bidi::leftToRightMark;
        // An empty object gives a balance of 0 and no entries.
        QTest::newRow("empty object") << QByteArray("{}") << ltr + "0 د.ع" << QStringList();
        // A balance sent as text is shown exactly as sent, keeping its ".00".
        QTest::newRow("text balance unchanged")
            << QByteArray(R"({"summary":{"balance":"1500.00"},"entries":{"data":[]}})") << ltr + "1500.00 د.ع"
            << QStringList();
        // A title falls back from description_ar to entry_type and then to a generic word, and a
        // missing or null document number shows a dash. Amounts keep 12.5 and -300 as written and
        // the text "99" as is, and a missing amount reads as 0.
        QTest::newRow("numbers without rounding or separators")
            << QByteArray(R"({"summary":{"balance":1250000},"entries":{"data":[
                {"description_ar":"مبيعات","document_number":"INV-1","balance_after_iqd":12.5},
                {"entry_type":"settlement","document_number":"SET-2","balance_after_iqd":-300},
                {"document_number":null},
                {"description_ar":null,"entry_type":"return","balance_after_iqd":"99"}]}})")
            << ltr + "1250000 د.ع"
            << QStringList({"مبيعات|INV-1|" + ltr + "12.5 د.ع", "settlement|SET-2|" + ltr + "-300 د.ع",
                            "قيد|—|" + ltr + "0 د.ع", "return|—|" + ltr + "99 د.ع"});
        QTest::newRow("negative balance") << QByteArray(R"({"summary":{"balance":-4}})") << ltr + "-4 د.ع"
                                          << QStringList();
    }

    void statementAmountsAndFallbacks()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, balance);
        QFETCH(QStringList, entries);
        const FinanceStatement statement = FinanceStatement::parse(nlohmann::ordered_json::parse(json));
        QCOMPARE(statement.balance, balance);
        QStringList shown;
        for (const FinanceStatement::Entry& entry : statement.entries) {
            // Each entry is joined as title|document|balance so that the whole list is compared at
            // once.
            shown << entry.title + "|" + entry.documentNumber + "|" + entry.balanceAfter;
        }
        QCOMPARE(shown, entries);
    }

    void statementPageMakesOneRequestAndShowsWhatItRead()
    {
        WarehouseFixture f;
        f.server.route("GET", statementPath, ScriptedAnswer::json(200, R"({"summary":{"balance":"1500.00"},
            "entries":{"data":[{"entry_type":"sale","balance_after_iqd":700}]}})"));
        FinanceStatementScreen screen(f.service);
        // Printing is disabled while nothing has loaded yet.
        QVERIFY(!screen.findChild<QPushButton*>("printButton")->isEnabled());
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(screen.title(), QStringLiteral("كشف حساب المذخر"));
        QCOMPARE(labelIn(screen.findChild<QWidget*>("balanceCard"), "balanceTitle"),
                 QStringLiteral("رصيد المذخر المستحق"));
        QCOMPARE(labelIn(screen.findChild<QWidget*>("balanceCard"), "balanceValue"), ui::Bidi::leftToRightMark + QStringLiteral("1500.00 د.ع"));
        QCOMPARE(screen.model().rowCount(), 1);
        // Without description_ar, the entry_type "sale" becomes the title and the missing document
        // number shows a dash.
        QCOMPARE(screen.model().index(0).data(StatementEntryModel::titleRole).toString(), QStringLiteral("sale"));
        QCOMPARE(screen.model().index(0).data(StatementEntryModel::documentRole).toString(), QStringLiteral("—"));
        QCOMPARE(screen.model().index(0).data(StatementEntryModel::balanceRole).toString(),
                 ui::Bidi::leftToRightMark + QStringLiteral("700 د.ع"));
        QVERIFY(screen.findChild<QPushButton*>("printButton")->isEnabled());
        QTRY_VERIFY(pageTriggersSettled(&screen));
        QVERIFY(f.server.waitForAnswers());
        // Everything shown came from one request; no further page was asked for.
        QCOMPARE(f.server.requestCount(), 1);
    }

    void statementEntriesFollowPageByPage_data()
    {
        QTest::addColumn<QByteArray>("secondAnswer");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("the next page is appended") << QByteArray(R"({"summary":{"balance":90},
            "entries":{"current_page":2,"last_page":2,"data":[{"description_ar":"ج","balance_after_iqd":30}]}})")
                                                   << QStringList{"أ", "ب", "ج"};
        // A service that ignores "page" answers the first page again: nothing is shown twice.
        QTest::newRow("page asked for is not answered") << QByteArray(R"({"summary":{"balance":90},
            "entries":{"current_page":1,"last_page":2,"data":[{"description_ar":"أ","balance_after_iqd":90}]}})")
                                                        << QStringList{"أ", "ب"};
    }

    void statementEntriesFollowPageByPage()
    {
        QFETCH(QByteArray, secondAnswer);
        QFETCH(QStringList, titles);
        WarehouseFixture f;
        // The first answer has two entries and last_page 2, so a second page exists.
        f.server.enqueue("GET", statementPath, ScriptedAnswer::json(200, R"({"summary":{"balance":90},
            "entries":{"current_page":1,"last_page":2,"data":[{"description_ar":"أ","balance_after_iqd":90},
            {"description_ar":"ب","balance_after_iqd":60}]}})"));
        f.server.route("GET", statementPath, ScriptedAnswer::json(200, secondAnswer));
        QWidget window;
        auto* screen = new FinanceStatementScreen(f.service);
        showFilled(window, screen);
        // Two entries do not fill the page, so the next page is asked for without scrolling.
        QTRY_COMPARE(f.requestsTo("GET", statementPath).size(), 2);
        // Three rows are expected when page 2 is real, and two when the service sent page 1 again
        // and the screen leaves it out.
        QTRY_COMPARE(screen->statement()->entries.size(), titles.size());
        QTRY_VERIFY(pageTriggersSettled(screen));
        QVERIFY(f.server.waitForAnswers());
        const auto reads = f.requestsTo("GET", statementPath);
        QCOMPARE(reads.size(), 2);
        QCOMPARE(reads.at(0).target, statementPath);
        QCOMPARE(reads.at(1).target, statementPath + "?page=2");
        QStringList shown;
        for (int i = 0; i < screen->model().rowCount(); ++i) {
            shown << screen->model().index(i).data(StatementEntryModel::titleRole).toString();
        }
        QCOMPARE(shown, titles);
        // The balance shown comes from the latest answer; both answers carry 90 here.
        QCOMPARE(labelIn(screen->findChild<QWidget*>("balanceCard"), "balanceValue"), ui::Bidi::leftToRightMark + QStringLiteral("90 د.ع"));
    }

    // Closing the statement while its first page is on its way: the answer that comes after finds no screen to
    // keep its balance in (valgrind or a sanitizer reports a write into the closed screen; a plain run may pass).
    void statementClosedWhileItsPageIsOnItsWay()
    {
        WarehouseFixture f;
        ScriptedAnswer late = ScriptedAnswer::json(200, R"({"summary":{"balance":90},
            "entries":{"current_page":1,"last_page":1,"data":[{"description_ar":"أ","balance_after_iqd":90}]}})");
        late.delayBeforeHeadersMs = 200;
        f.server.route("GET", statementPath, late);
        // The screen has no parent, so delete destroys it while its first read is still pending.
        auto* screen = new FinanceStatementScreen(f.service);
        QTRY_COMPARE(f.requestsTo("GET", statementPath).size(), 1);
        delete screen;
        // The spy is created after the delete, so it counts only the late answer being written.
        QSignalSpy answered(&f.server, &LoopbackHttpServer::answered);
        QTRY_COMPARE(answered.count(), 1);
        QVERIFY(f.server.waitForAnswers());
        // A read asked for after that answer was written ends after the client has taken that answer in.
        const auto again = talvo::test::runTask(f.service.getFinanceStatementAnswer(1));
        QVERIFY(again.ok());
    }

    void statementFailureIsShownCentred_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << QByteArray("403") << QByteArray(R"({"message":"لا تملك صلاحية عرض كشف الحساب."})")
                                 << "لا تملك صلاحية عرض كشف الحساب.";
        // A 200 answer whose summary is an array is treated as unreadable and shows the generic
        // read-error text.
        QTest::newRow("summary not an object") << QByteArray("200") << QByteArray(R"({"summary":[1]})")
                                               << "تعذر قراءة استجابة الخادم.";
    }

    void statementFailureIsShownCentred()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        WarehouseFixture f;
        f.server.route("GET", statementPath, ScriptedAnswer::json(status.toInt(), body));
        FinanceStatementScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(currentPageName(&screen, "statementStack"), QStringLiteral("errorPage"));
        QCOMPARE(labelIn(&screen, "errorText"), text);
        // Saving a PDF stays disabled when the statement failed to load.
        QVERIFY(!screen.findChild<QPushButton*>("savePdfButton")->isEnabled());
    }

    void statementPrintsAndSavesWhatItShows()
    {
        QTemporaryDir directory;
        auto printing = std::make_shared<FakePrinting>(directory.path());
        Printing::install(printing);
        WarehouseFixture f;
        f.server.route("GET", statementPath, ScriptedAnswer::json(200, R"({"summary":{"balance":42},
            "entries":{"data":[{"description_ar":"تسوية بنكية","document_number":"SET-9","balance_after_iqd":42}]}})"));
        QWidget window;
        auto* screen = new FinanceStatementScreen(f.service);
        showFilled(window, screen);
        QTRY_VERIFY(!screen->isLoading());
        // Saves the shown statement as a PDF; FakePrinting records the file in saved.
        QTest::mouseClick(screen->findChild<QPushButton*>("savePdfButton"), Qt::LeftButton);
        QCOMPARE(transientText(screen), ui::DocumentOutput::savedMessage);
        QCOMPARE(printing->saved.size(), 1);
        const QString text = pdfPages(printing->saved.first()).join(QLatin1Char('\n'));
        // The expected Arabic text goes through compact before it is searched in the text taken
        // from the PDF pages.
        QVERIFY(text.contains(compact(QStringLiteral("تسوية بنكية"))));
        QVERIFY(text.contains(QStringLiteral("SET-9")));
        // The next print is made to fail; the print after it succeeds, so printed ends up holding
        // one document.
        printing->failNext(Printing::Outcome::failed);
        QTest::mouseClick(screen->findChild<QPushButton*>("printButton"), Qt::LeftButton);
        QCOMPARE(transientText(screen), ui::DocumentOutput::printFailedMessage);
        QTest::mouseClick(screen->findChild<QPushButton*>("printButton"), Qt::LeftButton);
        QCOMPARE(transientText(screen), ui::DocumentOutput::printedMessage);
        QCOMPARE(printing->printed.size(), 1);
        // Printing from what is shown: no second request.
        QCOMPARE(f.server.requestCount(), 1);
        // With no printing installed, a print shows the unavailable message.
        Printing::install(nullptr);
        QTest::mouseClick(screen->findChild<QPushButton*>("printButton"), Qt::LeftButton);
        QCOMPARE(transientText(screen), ui::DocumentOutput::unavailableMessage);
    }

    void statementOutputReadsEveryPageFirst_data()
    {
        QTest::addColumn<int>("lastStatus");
        QTest::addColumn<QStringList>("documents");
        QTest::newRow("all pages read") << 200 << QStringList{"D-1", "D-2", "D-3", "D-4"};
        QTest::newRow("a page fails") << 500 << QStringList{};
    }

    // The screen stays hidden, so only the save itself asks for the further pages.
    void statementOutputReadsEveryPageFirst()
    {
        QFETCH(int, lastStatus);
        QFETCH(QStringList, documents);
        QTemporaryDir directory;
        auto printing = std::make_shared<FakePrinting>(directory.path());
        Printing::install(printing);
        WarehouseFixture f;
        // Three pages: page 1 has D-1 and D-2, page 2 repeats D-2 and adds D-3, and page 3 has D-4
        // with the row's status.
        f.server.enqueue("GET", statementPath, ScriptedAnswer::json(200, R"({"summary":{"balance":1},
            "entries":{"current_page":1,"last_page":3,"data":[{"id":1,"document_number":"D-1"},
            {"id":2,"document_number":"D-2"}]}})"));
        // A new ledger row moved the last row of page 1 onto page 2.
        f.server.enqueue("GET", statementPath, ScriptedAnswer::json(200, R"({"summary":{"balance":1},
            "entries":{"current_page":2,"last_page":3,"data":[{"id":2,"document_number":"D-2"},
            {"id":3,"document_number":"D-3"}]}})"));
        f.server.enqueue("GET", statementPath, ScriptedAnswer::json(lastStatus, R"({"summary":{"balance":1},
            "entries":{"current_page":3,"last_page":3,"data":[{"id":4,"document_number":"D-4"}]}})"));
        FinanceStatementScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(screen.statement()->entries.size(), 2);
        auto* save = screen.findChild<ui::BusyButton*>("savePdfButton");
        save->click();
        // While the save reads the remaining pages, its button shows busy and printing is
        // disabled.
        QVERIFY(save->isBusy());
        QVERIFY(!screen.findChild<QPushButton*>("printButton")->isEnabled());
        QTRY_VERIFY(save->isEnabled());
        // Three reads: the first page on opening, and pages 2 and 3 for the save.
        QCOMPARE(f.requestsTo("GET", statementPath).size(), 3);
        if (documents.isEmpty()) {
            QVERIFY(printing->saved.isEmpty());
            // Worded for a PDF, which is saved, not printed.
            QVERIFY(ui::TransientMessage::current(&screen)->text().startsWith(
                QStringLiteral("تعذر تحميل كشف الحساب كاملاً، فلم يُحفظ ملف PDF:")));
        } else {
            QCOMPARE(printing->saved.size(), 1);
            const QString text = pdfPages(printing->saved.first()).join(QLatin1Char('\n'));
            for (const QString& document : documents) {
                // Each document appears exactly once, so D-2, sent on both page 1 and page 2, is
                // not printed twice.
                QCOMPARE(text.count(document), 1);
            }
        }
        Printing::install(nullptr);
    }

    // The statement goes on paper only when all of its pages came from one consistent read: the same balance
    // and number of entries on every page, and every page from the service or every page from the copy saved
    // on the device at one time (as each answer's own headers say). Otherwise nothing is printed and the user
    // is told why.
    void statementIsPrintedOnlyFromOneConsistentRead_data()
    {
        QTest::addColumn<QStringList>("savedAt"); // per page: empty for the service's answer
        QTest::addColumn<QStringList>("balances");
        QTest::addColumn<QList<int>>("totals");
        QTest::addColumn<int>("lastStatus");
        QTest::addColumn<int>("readiness");
        // fresh means no page carries saved-copy headers; oneBalance and oneTotal keep the balance
        // and the entry total equal on every page.
        const QStringList fresh{"", "", ""};
        const QStringList oneBalance{"90", "90", "90"};
        const QList<int> oneTotal{5, 5, 5};
        using R = StatementPrintout::Readiness;
        QTest::newRow("all fresh") << fresh << oneBalance << oneTotal << 200 << int(R::ready);
        // Pages saved by one reading, a few seconds apart.
        QTest::newRow("all saved at one time")
            << QStringList{"2026-12-15T05:00:00Z", "2026-12-15T05:00:02Z", "2026-12-15T05:00:03.500Z"} << oneBalance
            << oneTotal << 200 << int(R::ready);
        QTest::newRow("fresh and saved") << QStringList{"", "2026-12-15T05:00:00Z", ""} << oneBalance << oneTotal
                                         << 200 << int(R::freshAndSaved);
        // Page 1 was saved 4.5 hours after pages 2 and 3, so the pages come from different
        // readings.
        QTest::newRow("saved at two times")
            << QStringList{"2026-12-15T09:30:00Z", "2026-12-15T05:00:00Z", "2026-12-15T05:00:01Z"} << oneBalance
            << oneTotal << 200 << int(R::savedAtDifferentTimes);
        // Page 3 reports a balance of 120 against the 90 of the earlier pages, so the statement
        // changed while it was read.
        QTest::newRow("balance changed mid-run") << fresh << QStringList{"90", "90", "120"} << oneTotal << 200
                                                 << int(R::changedWhileRead);
        // The entry total moves from 5 to 6 after page 1.
        QTest::newRow("total changed mid-run") << fresh << oneBalance << QList<int>{5, 6, 6} << 200
                                               << int(R::changedWhileRead);
        QTest::newRow("a page failed") << fresh << oneBalance << oneTotal << 500 << int(R::incomplete);
    }

    void statementIsPrintedOnlyFromOneConsistentRead()
    {
        QFETCH(QStringList, savedAt);
        QFETCH(QStringList, balances);
        QFETCH(QList<int>, totals);
        QFETCH(int, lastStatus);
        QFETCH(int, readiness);
        QTemporaryDir directory;
        auto printing = std::make_shared<FakePrinting>(directory.path());
        Printing::install(printing);
        WarehouseFixture f;
        const QList<QByteArray> documents{"D-1", "D-2", "D-3", "D-4", "D-5"};
        // Five entries spread over three pages as 2, 2 and 1.
        const QList<QList<int>> pageRows{{0, 1}, {2, 3}, {4}};
        for (int page = 0; page < 3; ++page) {
            nlohmann::ordered_json entries = nlohmann::ordered_json::array();
            for (const int row : pageRows.at(page)) {
                entries.push_back({{"id", row + 1}, {"document_number", documents.at(row).toStdString()}});
            }
            // Each page's balance is sent as text and its total as a number.
            const nlohmann::ordered_json body = {
                {"summary", {{"balance", balances.at(page).toStdString()}}},
                {"entries", {{"current_page", page + 1}, {"last_page", 3}, {"total", totals.at(page)},
                             {"data", entries}}}};
            ScriptedAnswer answer =
                ScriptedAnswer::json(page == 2 ? lastStatus : 200, QByteArray::fromStdString(body.dump()));
            // A non-empty saved time marks the answer as a device copy through the two headers
            // that readOriginOf reads.
            if (!savedAt.at(page).isEmpty()) {
                answer.headers.append(qMakePair(QByteArray("x-talvo-offline-cache"), QByteArray("hit")));
                answer.headers.append(qMakePair(QByteArray("x-talvo-cache-saved-at"), savedAt.at(page).toUtf8()));
            }
            f.server.enqueue("GET", statementPath, answer);
        }
        FinanceStatementScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        auto* save = screen.findChild<ui::BusyButton*>("savePdfButton");
        save->click();
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(f.requestsTo("GET", statementPath).size(), 3);
        const QString shown = ui::TransientMessage::current(&screen)->text();
        if (readiness != int(StatementPrintout::Readiness::ready)) {
            QVERIFY(printing->saved.isEmpty());
            // The reason, then (for a page that could not be read) what made it unreadable after a colon.
            const QString reason = StatementPrintout::refusal(StatementPrintout::Readiness(readiness), true);
            QVERIFY2(shown.startsWith(reason.chopped(1)), qPrintable(shown));
            QVERIFY(shown.contains(QStringLiteral("PDF")));
        } else {
            QCOMPARE(printing->saved.size(), 1);
            const QString text = pdfPages(printing->saved.first()).join(QLatin1Char('\n'));
            for (const QByteArray& document : documents) {
                QCOMPARE(text.count(QString::fromLatin1(document)), 1);
            }
            // A copy saved on the device says so and carries the time of its oldest page, in local time, not now.
            const bool saved = !savedAt.first().isEmpty();
            QCOMPARE(text.contains(compact(QStringLiteral("نسخة محفوظة على الجهاز"))), saved);
            // The oldest saved time, 05:00Z, is printed in Baghdad's local time as 08:00; a fresh
            // printout carries a print date instead.
            QCOMPARE(text.contains(compact(QStringLiteral("2026-12-15 08:00"))), saved);
            QCOMPARE(text.contains(compact(QStringLiteral("تاريخ الطباعة"))), !saved);
        }
        Printing::install(nullptr);
    }

    // A reload while the pages left are read for the printout takes over: the page asked for before it is
    // dropped, the reloaded first page is not joined to the pages read before, and nothing goes on paper.
    void reloadWhileThePagesLeftAreReadPrintsNothing()
    {
        QTemporaryDir directory;
        auto printing = std::make_shared<FakePrinting>(directory.path());
        Printing::install(printing);
        WarehouseFixture f;
        // A total of 3 with two entries and last_page 2 means page 2 is needed.
        const QByteArray first = R"({"summary":{"balance":"90"},"entries":{"current_page":1,"last_page":2,"total":3,
            "data":[{"id":1,"document_number":"D-1"},{"id":2,"document_number":"D-2"}]}})";
        f.server.enqueue("GET", statementPath, ScriptedAnswer::json(200, first));
        // The page-2 read never gets an answer, so the reload can overtake it.
        f.server.enqueue("GET", statementPath, ScriptedAnswer::neverAnswer());
        f.server.enqueue("GET", statementPath, ScriptedAnswer::json(200, first));
        FinanceStatementScreen screen(f.service);
        QTRY_VERIFY(!screen.isLoading());
        auto* save = screen.findChild<ui::BusyButton*>("savePdfButton");
        save->click();
        QTRY_COMPARE(f.requestsTo("GET", statementPath).size(), 2);
        QCOMPARE(f.requestsTo("GET", statementPath).at(1).target, statementPath + "?page=2");
        // The third enqueued answer serves this reload, not the dropped page-2 read.
        screen.reload();
        QTRY_VERIFY(save->isEnabled());
        QTRY_COMPARE(f.requestsTo("GET", statementPath).size(), 3);
        QVERIFY(printing->saved.isEmpty());
        // The refusal shown is the incomplete one, in its PDF wording.
        QCOMPARE(ui::TransientMessage::current(&screen)->text(),
                 StatementPrintout::refusal(StatementPrintout::Readiness::incomplete, true));
        Printing::install(nullptr);
    }

    // Where a page came from, as its headers say: the offline client appends its marks to the headers saved with
    // the service's answer, so a mark the service itself sent never stands for the client's.
    void readOriginOfHeaders_data()
    {
        QTest::addColumn<QList<QByteArray>>("headers"); // name, value, name, value, ...
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<QString>("savedAt"); // ISO-8601 UTC, empty for none
        QTest::newRow("the service's answer") << QList<QByteArray>{"Content-Type", "application/json"} << false
                                               << QString();
        QTest::newRow("a saved copy") << QList<QByteArray>{"x-talvo-offline-cache", "hit", "x-talvo-cache-saved-at",
                                                           "2026-12-15T05:00:00Z"}
                                      << true << QStringLiteral("2026-12-15T05:00:00Z");
        // A saved time that does not parse still marks the page as a copy, but leaves it with no
        // valid time.
        QTest::newRow("a saved time that is not a time")
            << QList<QByteArray>{"x-talvo-offline-cache", "hit", "x-talvo-cache-saved-at", "yesterday"} << true
            << QString();
        // The service's capitalised saved-at header comes first, and the client's own marks
        // follow; the expected time is the client's later one.
        QTest::newRow("the service's own mark saved with the copy")
            << QList<QByteArray>{"X-Talvo-Cache-Saved-At", "2020-01-01T00:00:00Z", "x-talvo-offline-cache", "hit",
                                 "x-talvo-cache-saved-at", "2026-12-15T05:00:00Z"}
            << true << QStringLiteral("2026-12-15T05:00:00Z");
    }

    void readOriginOfHeaders()
    {
        QFETCH(QList<QByteArray>, headers);
        QFETCH(bool, fromCache);
        QFETCH(QString, savedAt);
        HttpHeaders pairs;
        // Headers are given as a flat name, value list; pairs are taken two at a time, and an odd
        // trailing name is dropped.
        for (int i = 0; i + 1 < headers.size(); i += 2) {
            pairs.append(qMakePair(headers.at(i), headers.at(i + 1)));
        }
        const ui::PageOrigin origin = readOriginOf(pairs);
        QCOMPARE(origin.fromCache, fromCache);
        QCOMPARE(origin.savedAt.isValid(), !savedAt.isEmpty());
        if (!savedAt.isEmpty()) {
            QCOMPARE(origin.savedAt, QDateTime::fromString(savedAt, Qt::ISODate));
        }
    }

    // The rule itself, beyond what a screen can be brought to: a saved page without its time, one page alone,
    // and saved times just inside and just outside the span of one reading.
    void printoutReadinessEdges()
    {
        using R = StatementPrintout::Readiness;
        // Builds a device-copy origin saved at the given time. Every origin here carries the same
        // third value, so only completeness and saved times decide.
        const auto saved = [](const char* time) {
            return ui::PageOrigin{true, QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate), QStringLiteral("1|2")};
        };
        const ui::PageOrigin fresh{false, {}, QStringLiteral("1|2")};
        // One fresh page with the read complete is ready; no pages, or a read not complete (second
        // argument false), is incomplete.
        QCOMPARE(StatementPrintout::readiness({fresh}, true), R::ready);
        QCOMPARE(StatementPrintout::readiness({}, true), R::incomplete);
        QCOMPARE(StatementPrintout::readiness({fresh, fresh}, false), R::incomplete);
        // A copy without a saved time cannot be placed in time, so it is refused as saved at
        // different times.
        QCOMPARE(StatementPrintout::readiness({ui::PageOrigin{true, {}, QStringLiteral("1|2")}}, true),
                 R::savedAtDifferentTimes);
        // 05:00:00 to 05:02:00, two minutes apart, falls within one reading; 05:02:01 is one
        // second past that span and is refused.
        QCOMPARE(StatementPrintout::readiness({saved("2026-12-15T05:00:00Z"), saved("2026-12-15T05:02:00Z")}, true),
                 R::ready);
        QCOMPARE(StatementPrintout::readiness({saved("2026-12-15T05:00:00Z"), saved("2026-12-15T05:02:01Z")}, true),
                 R::savedAtDifferentTimes);
        // Every refusal is said in Arabic, worded for the action taken.
        for (const R reason : {R::incomplete, R::changedWhileRead, R::freshAndSaved, R::savedAtDifferentTimes}) {
            const QString printText = StatementPrintout::refusal(reason, false);
            QVERIFY(!printText.isEmpty());
            // The print wording has no Latin letters, while the PDF wording names PDF.
            QVERIFY(!printText.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
            QVERIFY(printText.contains(QStringLiteral("يُطبع")));
            // A sentence, not a colon left with nothing after it.
            QVERIFY2(printText.endsWith(QLatin1Char('.')), qPrintable(printText));
            QVERIFY(StatementPrintout::refusal(reason, true).contains(QStringLiteral("PDF")));
        }
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, with every
// _data slot feeding rows to its test.
QTEST_MAIN(TestWarehousePages)
#include "tst_WarehousePages.moc"
