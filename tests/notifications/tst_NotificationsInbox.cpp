#include "notifications/NotificationListModel.h"
#include "notifications/NotificationsInbox.h"
#include "service/JsonTypeError.h"
#include "service/NotificationItem.h"
#include "service/PlatformService.h"
#include "support/BaghdadTime.h"
#include "support/LoopbackHttpServer.h"
#include "support/PaintedTexts.h"
#include "support/RecordedRequests.h"
#include "ui/Bidi.h"
#include "ui/NextPageTrigger.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace talvo;
using namespace talvo::test;

namespace {

const QByteArray listPath = "/api/v1/notifications";

QCoro::Task<std::optional<QString>> inboxToken()
{
    co_return std::optional<QString>(QStringLiteral("tok-N"));
}

struct InboxFixture
{
    InboxFixture() : service(server.url(QStringLiteral("/api/v1")).toString(), [] { return inboxToken(); }) {}

    QList<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const
    {
        return test::requestsTo(server, method, path);
    }

    LoopbackHttpServer server;
    PlatformService service;
};

const QByteArray twoEntries = R"({"unread_count":1,"notifications":{"data":[
    {"id":5,"title":"طلب جديد ORD-1","body":"أرسلت صيدلية الشفاء طلباً.","created_at":"2026-12-15T08:00:00Z","read_at":null},
    {"id":"6","body":"تم تفعيل الحساب.","read_at":"2026-12-14T09:00:00Z"}]}})";

QString labelIn(QWidget* parent, const QString& name)
{
    auto* label = parent ? parent->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

QVariant rowData(const NotificationsInbox& inbox, int row, int role)
{
    return inbox.model().index(row).data(role);
}

QString shownPage(const NotificationsInbox& inbox)
{
    return inbox.findChild<QStackedWidget*>("inboxStack")->currentWidget()->objectName();
}

// Presses the row at this position with the mouse, scrolled into sight first; twice delivers what a mouse sends
// for a double-click.
void pressRow(NotificationsInbox& inbox, int row, bool twice = false)
{
    QListView* view = inbox.listView();
    view->scrollTo(inbox.model().index(row));
    const QPointF inside = view->visualRect(inbox.model().index(row)).center();
    QList<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice) {
        types << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
    }
    for (const QEvent::Type type : types) {
        QMouseEvent event(type, inside, view->viewport()->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
}

// The inbox in a window of the users' size, so that its rows are laid out (and pressed) as on screen.
void showFilled(QWidget& window, NotificationsInbox* inbox)
{
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inbox);
    window.resize(1440, 900);
    window.show();
}

} // namespace

// The notifications list: how entries are read, what a press sends, and that failed marks change nothing.
class TestNotificationsInbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useBaghdadTime();
        ui::Theme::apply(*qApp);
    }

    void entryRules_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<qint64>("unread");
        QTest::newRow("no notifications member")
            << QByteArray(R"({"unread_count":4})") << QStringList() << qint64(4);
        QTest::newRow("notifications null, count as text")
            << QByteArray(R"({"notifications":null,"unread_count":"3"})") << QStringList() << qint64(3);
        QTest::newRow("count not a number") << QByteArray(R"({"notifications":{},"unread_count":"many"})")
                                            << QStringList() << qint64(0);
        QTest::newRow("entry fallbacks and read flags")
            << QByteArray(R"({"notifications":{"data":[{"id":"12","read_at":null},{"title":null,"body":"b",
                "created_at":"امس","read_at":"x"},{"id":1.5,"title":"t","read_at":false}]}})")
            << QStringList({"12|إشعار||unread", "0|إشعار|b|امس|read", "0|t||read"}) << qint64(0);
    }

    void entryRules()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, entries);
        QFETCH(qint64, unread);
        const NotificationList list = NotificationList::parse(nlohmann::ordered_json::parse(answer));
        QStringList shown;
        for (const NotificationItem& item : list.items) {
            QStringList parts{QString::number(item.id), item.title, item.body};
            if (!item.createdAt.isEmpty()) {
                parts << item.createdAt;
            }
            parts << (item.read ? "read" : "unread");
            shown << parts.join('|');
        }
        QCOMPARE(shown, entries);
        QCOMPARE(list.unreadCount, unread);
    }

    void malformedListsFail_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("notifications is a list") << QByteArray(R"({"notifications":[]})");
        QTest::newRow("data is an object") << QByteArray(R"({"notifications":{"data":{}}})");
        QTest::newRow("entry is a number") << QByteArray(R"({"notifications":{"data":[1]}})");
    }

    void malformedListsFail()
    {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, NotificationList::parse(nlohmann::ordered_json::parse(answer)));
        // The badge's count still reads.
        QCOMPARE(NotificationList::unreadCountOf(nlohmann::ordered_json::parse(answer)), qint64(0));
    }

    void rowsShowUnreadAndReadEntries()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        NotificationsInbox inbox(f.service);
        QTRY_VERIFY(!inbox.isLoading());
        QCOMPARE(inbox.title(), QStringLiteral("الإشعارات"));
        QCOMPARE(shownPage(inbox), QStringLiteral("notificationsList"));
        QCOMPARE(inbox.model().rowCount(), 2);
        QCOMPARE(rowData(inbox, 0, NotificationListModel::titleRole).toString(), QStringLiteral("طلب جديد ORD-1"));
        QCOMPARE(rowData(inbox, 0, NotificationListModel::bodyRole).toString(),
                 QStringLiteral("أرسلت صيدلية الشفاء طلباً."));
        // The service's UTC time, as the local (here Baghdad's) date and minute, in order in a right-to-left line.
        QCOMPARE(rowData(inbox, 0, NotificationListModel::timeRole).toString(),
                 ui::Bidi::leftToRight(QStringLiteral("2026-12-15 11:00")));
        QCOMPARE(rowData(inbox, 0, NotificationListModel::unreadRole).toBool(), true);
        QCOMPARE(rowData(inbox, 1, NotificationListModel::titleRole).toString(), QStringLiteral("إشعار"));
        QCOMPARE(rowData(inbox, 1, NotificationListModel::unreadRole).toBool(), false);
        QVERIFY(inbox.findChild<QPushButton*>("markAllReadButton")->isEnabled());
        const RecordedRequest request = f.server.requests().first();
        QCOMPARE(request.target, listPath);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-N"));
    }

    // A desktop window shows many entries: in a wide list each is one line with the title, the body and the time
    // whole, side by side, no taller than ten rows in the program's 1440 x 900 window allow; a narrow list
    // stacks them as before.
    void rowsAreSizedForADesktop()
    {
        InboxFixture f;
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (int i = 1; i <= 30; ++i) {
            entries.push_back({{"id", i},
                               {"title", "طلب جديد ORD-" + std::to_string(i)},
                               {"body", "أرسلت صيدلية الشفاء طلباً جديداً بانتظار المراجعة."},
                               {"created_at", "2026-12-15T08:00:00Z"},
                               {"read_at", nullptr}});
        }
        const nlohmann::ordered_json answer{{"unread_count", 30}, {"notifications", {{"data", entries}}}};
        f.server.route("GET", listPath, ScriptedAnswer::json(200, QByteArray::fromStdString(answer.dump())));
        QWidget window;
        auto* inbox = new NotificationsInbox(f.service);
        showFilled(window, inbox);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!inbox->isLoading());
        QListView* list = inbox->listView();
        const QModelIndex first = list->model()->index(0, 0);
        QTRY_VERIFY(list->visualRect(first).height() > 0);
        const int wideHeight = list->visualRect(first).height();
        // The tallest a row may be for ten to stand whole in the inbox's list, about 790 pixels tall in the
        // program's window.
        QVERIFY2(wideHeight <= 79, qPrintable(QString::number(wideHeight)));
        const auto painted = paintedTexts(list->viewport());
        for (const int role :
             {NotificationListModel::titleRole, NotificationListModel::bodyRole, NotificationListModel::timeRole}) {
            const QString text = first.data(role).toString();
            QVERIFY2(painted->showsWhole(text), qPrintable(text + " | " + painted->joined()));
        }

        window.resize(700, 900);
        QTRY_VERIFY(list->visualRect(first).height() > wideHeight);
        window.resize(1440, 900);
        QTRY_COMPARE(list->visualRect(first).height(), wideHeight);
    }

    void pressingAnUnreadRowMarksItAndReloadsAReadRowSendsNothing()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        f.server.route("POST", listPath + "/5/read", ScriptedAnswer::json(200, R"({"message":"ok"})"));
        QWidget window;
        auto* inbox = new NotificationsInbox(f.service);
        showFilled(window, inbox);
        QTRY_VERIFY(!inbox->isLoading());
        pressRow(*inbox, 1);
        QCOMPARE(f.server.requestCount(), 1);

        // Whatever the read row had sent would come before the mark and the reload of the unread one.
        pressRow(*inbox, 0);
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        QVERIFY(f.server.waitForAnswers());
        QCOMPARE(f.server.requestCount(), 3);
        const RecordedRequest mark = f.requestsTo("POST", listPath + "/5/read").first();
        QCOMPARE(mark.body, QByteArray("{}"));
        QCOMPARE(mark.header("content-type"), QByteArray("application/json; charset=utf-8"));
    }

    // A double-click is one press of the row, and pressing a row again while its mark is on its way sends
    // nothing more: one POST, one reload.
    void aRowWhoseMarkRunsIsNotMarkedAgain()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        slow.delayBeforeHeadersMs = 300;
        f.server.route("POST", listPath + "/5/read", slow);
        QWidget window;
        auto* inbox = new NotificationsInbox(f.service);
        showFilled(window, inbox);
        QTRY_VERIFY(!inbox->isLoading());
        pressRow(*inbox, 0, true);
        // Enter on the focused row, held down, is one more press of it.
        inbox->listView()->setFocus();
        inbox->listView()->setCurrentIndex(inbox->model().index(0));
        QTest::keyClick(inbox->listView(), Qt::Key_Return);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(inbox->listView(), &repeat);
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/5/read").size(), 1);
        inbox->openItem(0);
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        QTRY_VERIFY(!inbox->isLoading());
        QCOMPARE(f.requestsTo("POST", listPath + "/5/read").size(), 1);
    }

    // Once its mark has succeeded an entry counts as read on this page: pressing it again while the reload runs,
    // or after the reload failed, sends no second mark.
    void aRowMarkedReadIsNotMarkedAgainBeforeTheListSaysSo()
    {
        InboxFixture f;
        f.server.enqueue("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        ScriptedAnswer slowFailure = ScriptedAnswer::json(500, R"({"message":"عطل"})");
        slowFailure.delayBeforeHeadersMs = 300;
        f.server.enqueue("GET", listPath, slowFailure);
        f.server.route("GET", listPath, ScriptedAnswer::json(500, R"({"message":"عطل"})"));
        f.server.route("POST", listPath + "/5/read", ScriptedAnswer::json(200, "{}"));
        NotificationsInbox inbox(f.service);
        QTRY_VERIFY(!inbox.isLoading());
        inbox.openItem(0);
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        QVERIFY(inbox.isLoading());
        inbox.openItem(0);
        QTRY_VERIFY(!inbox.isLoading());
        QCOMPARE(inbox.errorText(), std::optional<QString>(QStringLiteral("عطل")));
        inbox.openItem(0);
        // A later request shows that nothing went out before it.
        inbox.reload();
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 3);
        QCOMPARE(f.requestsTo("POST", listPath + "/5/read").size(), 1);
        QVERIFY(inbox.items().first().read);
    }

    void anUnreadEntryWithoutAUsableIdIsShownButNotMarked_data()
    {
        QTest::addColumn<QByteArray>("idMember");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("null") << QByteArray(R"("id":null,)");
        QTest::newRow("zero") << QByteArray(R"("id":0,)");
        QTest::newRow("negative") << QByteArray(R"("id":-3,)");
        QTest::newRow("fraction") << QByteArray(R"("id":2.5,)");
        QTest::newRow("words") << QByteArray(R"("id":"abc",)");
        QTest::newRow("beyond 64 bits") << QByteArray(R"("id":"9223372036854775808",)");
    }

    // Read as 0 (or below), such an id would post to /notifications/0/read: the row is shown, a press sends
    // nothing, and the entry beside it still marks as usual.
    void anUnreadEntryWithoutAUsableIdIsShownButNotMarked()
    {
        QFETCH(QByteArray, idMember);
        InboxFixture f;
        f.server.route("GET", listPath,
                       ScriptedAnswer::json(200, R"({"notifications":{"data":[{)" + idMember +
                                                     R"("title":"بلا رقم","read_at":null},{"id":7,"read_at":null}]}})"));
        f.server.route("POST", listPath + "/7/read", ScriptedAnswer::json(200, "{}"));
        NotificationsInbox inbox(f.service);
        QTRY_VERIFY(!inbox.isLoading());
        QCOMPARE(rowData(inbox, 0, NotificationListModel::titleRole).toString(), QStringLiteral("بلا رقم"));
        QCOMPARE(rowData(inbox, 0, NotificationListModel::unreadRole).toBool(), true);
        inbox.openItem(0);
        // The press on the next row is the later request that shows nothing went out before it.
        inbox.openItem(1);
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/7/read").size(), 1);
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        for (const RecordedRequest& request : f.server.requests()) {
            QVERIFY2(request.method != "POST" || request.target == listPath + "/7/read", request.target.constData());
        }
    }

    // "قراءة الكل" stays enabled, but a press while the first one runs sends nothing more.
    void markAllWhileOneRunsSendsNothingMore()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        ScriptedAnswer slow = ScriptedAnswer::json(200, "{}");
        slow.delayBeforeHeadersMs = 300;
        f.server.route("POST", listPath + "/read-all", slow);
        NotificationsInbox inbox(f.service);
        QTRY_VERIFY(!inbox.isLoading());
        auto* button = inbox.findChild<QPushButton*>("markAllReadButton");
        button->click();
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/read-all").size(), 1);
        QVERIFY(button->isEnabled());
        button->click();
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        QTRY_VERIFY(!inbox.isLoading());
        QCOMPARE(f.requestsTo("POST", listPath + "/read-all").size(), 1);
        // Once it has ended, the button sends again.
        button->click();
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/read-all").size(), 2);
    }

    void markAllReadsEverythingThenReloads()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        f.server.route("POST", listPath + "/read-all", ScriptedAnswer::json(200, "{}"));
        NotificationsInbox inbox(f.service);
        QTRY_VERIFY(!inbox.isLoading());
        f.server.route("GET", listPath, ScriptedAnswer::json(200, R"({"unread_count":0,"notifications":{"data":[]}})"));
        QTest::mouseClick(inbox.findChild<QPushButton*>("markAllReadButton"), Qt::LeftButton);
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        QTRY_VERIFY(!inbox.isLoading());
        QCOMPARE(f.requestsTo("POST", listPath + "/read-all").first().body, QByteArray("{}"));
        QCOMPARE(shownPage(inbox), QStringLiteral("emptyPage"));
        QCOMPARE(labelIn(&inbox, "emptyText"), NotificationsInbox::emptyText);
    }

    void failedMarksChangeNothingAndSayNothing()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(200, twoEntries));
        f.server.route("POST", "*", ScriptedAnswer::json(500, R"({"message":"خطأ"})"));
        QWidget window;
        auto* inbox = new NotificationsInbox(f.service, &window);
        window.show();
        QTRY_VERIFY(!inbox->isLoading());
        inbox->openItem(0);
        inbox->markAllRead();
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/read-all").size(), 1);
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/5/read").size(), 1);
        // Both refusals reach the inbox before the check.
        QVERIFY(f.server.waitForAnswers());
        QCOMPARE(f.requestsTo("GET", listPath).size(), 1);
        QVERIFY(!window.findChild<QLabel*>("transientMessage"));
        QCOMPARE(inbox->model().rowCount(), 2);
        QVERIFY(rowData(*inbox, 0, NotificationListModel::unreadRole).toBool());
    }

    // Marking an entry of a later page reads again every page listed and shows them together: the entry is
    // still there, shown read, and keeps the focus.
    void entryMarkedOnALaterPageStaysInSightAfterTheReload()
    {
        InboxFixture f;
        const QByteArray first = R"({"unread_count":1,"notifications":{"current_page":1,"last_page":2,
            "data":[{"id":5,"title":"أ","read_at":"2026-12-14T09:00:00Z"},
                    {"id":6,"title":"ب","read_at":"2026-12-14T09:00:00Z"}]}})";
        const QByteArray second = R"({"unread_count":1,"notifications":{"current_page":2,"last_page":2,
            "data":[{"id":3,"title":"ج","read_at":null}]}})";
        f.server.enqueue("GET", listPath, ScriptedAnswer::json(200, first));
        f.server.enqueue("GET", listPath, ScriptedAnswer::json(200, second));
        f.server.enqueue("GET", listPath, ScriptedAnswer::json(200, first));
        f.server.enqueue("GET", listPath, ScriptedAnswer::json(200, second));
        f.server.route("POST", listPath + "/3/read", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* inbox = new NotificationsInbox(f.service);
        showFilled(window, inbox);
        QTRY_COMPARE(inbox->model().rowCount(), 3);
        QTRY_COMPARE(f.requestsTo("GET", listPath).size(), 2);
        int rowsWhenSettled = -1;
        connect(inbox, &NotificationsInbox::loadSettled, inbox, [&] { rowsWhenSettled = inbox->model().rowCount(); });
        inbox->listView()->setFocus();
        inbox->listView()->setCurrentIndex(inbox->model().index(2));
        QTest::keyClick(inbox->listView(), Qt::Key_Return);
        QTRY_COMPARE(rowsWhenSettled, 3);
        const QList<RecordedRequest> reads = f.requestsTo("GET", listPath);
        QCOMPARE(reads.size(), 4);
        QCOMPARE(reads.at(2).target, listPath);
        QCOMPARE(reads.at(3).target, listPath + "?page=2");
        QCOMPARE(rowData(*inbox, 2, NotificationListModel::unreadRole).toBool(), false);
        QCOMPARE(inbox->listView()->currentIndex().row(), 2);
        QCOMPARE(f.requestsTo("POST", listPath + "/3/read").size(), 1);
    }

    // A notification that arrives while the user scrolls moves the last entry of page 1 onto page 2: it is shown
    // once, and every row still marks its own entry.
    void laterPagesFollowAsTheListEndsAndAnEntryIsShownOnce()
    {
        InboxFixture f;
        f.server.enqueue("GET", listPath, ScriptedAnswer::json(200, R"({"unread_count":2,"notifications":{
            "current_page":1,"last_page":2,"data":[{"id":5,"title":"أ","read_at":null},
            {"id":6,"title":"ب","read_at":"2026-12-14T09:00:00Z"}]}})"));
        f.server.route("GET", listPath, ScriptedAnswer::json(200, R"({"unread_count":3,"notifications":{
            "current_page":2,"last_page":2,"data":[{"id":6,"title":"ب","read_at":"2026-12-14T09:00:00Z"},
            {"id":3,"title":"ج","read_at":null}]}})"));
        f.server.route("POST", listPath + "/3/read", ScriptedAnswer::json(200, "{}"));
        QWidget window;
        auto* inbox = new NotificationsInbox(f.service);
        showFilled(window, inbox);
        // Two rows do not fill the page, so the next page is asked for without scrolling.
        QTRY_COMPARE(inbox->model().rowCount(), 3);
        QStringList titles;
        for (int row = 0; row < 3; ++row) {
            titles << rowData(*inbox, row, NotificationListModel::titleRole).toString();
        }
        QCOMPARE(titles, QStringList({"أ", "ب", "ج"}));
        // The trigger has looked at the grown list and decided; a third page would have been asked by then.
        auto* trigger = inbox->findChild<ui::NextPageTrigger*>();
        QVERIFY(trigger);
        QTRY_VERIFY(!trigger->isCheckPending());
        QVERIFY(f.server.waitForAnswers());
        const auto reads = f.requestsTo("GET", listPath);
        QCOMPARE(reads.size(), 2);
        QCOMPARE(reads.at(0).target, listPath);
        QCOMPARE(reads.at(1).target, listPath + "?page=2");
        QCOMPARE(inbox->items().size(), 3);

        pressRow(*inbox, 2);
        QTRY_COMPARE(f.requestsTo("POST", listPath + "/3/read").size(), 1);
    }

    void failedLoadShowsTheMessageAndPullingRetries()
    {
        InboxFixture f;
        f.server.route("GET", listPath, ScriptedAnswer::json(401, R"({"message":"انتهت الجلسة."})"));
        NotificationsInbox inbox(f.service);
        QTRY_VERIFY(!inbox.isLoading());
        QCOMPARE(shownPage(inbox), QStringLiteral("errorPage"));
        QCOMPARE(labelIn(&inbox, "errorText"), QStringLiteral("انتهت الجلسة."));
        f.server.route("GET", listPath, ScriptedAnswer::json(200, R"({"unread_count":0})"));
        auto* page = inbox.findChild<QWidget*>("errorPage");
        QTest::keyClick(page, Qt::Key_F5);
        QTRY_COMPARE(shownPage(inbox), QStringLiteral("emptyPage"));
        QCOMPARE(labelIn(&inbox, "emptyText"), NotificationsInbox::emptyText);
    }
};

QTEST_MAIN(TestNotificationsInbox)
#include "tst_NotificationsInbox.moc"
