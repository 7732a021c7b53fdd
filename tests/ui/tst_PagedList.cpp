/*
 * Tests PagedList<Row> against a FakeSource whose fetch coroutines stay suspended until the test
 * answers or fails them by request index, so replies can be reordered, dropped or left pending.
 * The data-driven cycle test plays a short script of reloads, next-page requests and replies, then
 * compares the pages asked, the row ids shown, the state, the error text, whether more pages
 * remain and each page's origin. Further tests drive readRemaining through the readAll coroutine,
 * put a PagedListView with a RowModel over a list to check its pages, scrolling and kept position,
 * check the order of model reset and settling signals, and destroy a list while a fetch is
 * pending.
 */
#include "core/SignalWait.h"
#include "support/TaskOutcome.h"
#include "ui/LoadingPage.h"
#include "ui/PagedList.h"
#include "ui/PagedListModel.h"
#include "ui/PagedListView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace talvo::ui;

namespace {

// One list entry: id is what makeList's key function returns, and text, "row " plus the id, is
// what RowModel displays.
struct Row
{
    QString id;
    QString text;
};

// A source whose pages arrive only when the test lets them, in any order, as answers or failures.
class FakeSource : public QObject
{
    Q_OBJECT

public:
    // One fetch call as the test sees it: the page that was asked, whether the test has let it
    // finish, and what it ends with; a non-empty failure is thrown in preference to the answer.
    struct Request
    {
        qint64 page = 0;
        bool released = false;
        FetchedPage<Row> answer;
        QString failure;
    };

    // Indexed in call order; the scripts' "answer N" and "fail N" name entries here, so N counts
    // fetch calls, not pages.
    QList<Request> requests;
    // Fetches that have ended (returned or thrown), so their coroutine frames are gone.
    int finished = 0;

    // Records the call, then waits on released signals until its own entry is released; every
    // release wakes all waiting fetches, and those not yet released loop back to wait again.
    QCoro::Task<FetchedPage<Row>> fetch(qint64 page)
    {
        // Its destructor runs when the coroutine frame is destroyed, whether fetch returned or
        // threw, so finished tells a test the frame is gone.
        struct Ended
        {
            int& count;
            ~Ended() { ++count; }
        } ended{finished};
        // Taken before appending, so n keeps naming this call's entry however many later calls are
        // added.
        const int n = int(requests.size());
        Request request;
        request.page = page;
        requests.append(request);
        // The source may be destroyed while this fetch is suspended; checking the QPointer in the
        // loop and below keeps the code off the list of a destroyed source.
        QPointer<FakeSource> self(this);
        while (self && !requests.at(n).released) {
            co_await talvo::nextSignal(this, &FakeSource::released);
        }
        // A source gone before release ends the fetch with a failure instead of an answer.
        if (!self) {
            throw std::runtime_error("source gone");
        }
        // A released request carrying failure text throws it; the list reads that text back
        // through failureText.
        if (!requests.at(n).failure.isEmpty()) {
            throw std::runtime_error(requests.at(n).failure.toStdString());
        }
        co_return requests.at(n).answer;
    }

    // Fills request n with one Row per id, the page numbers the service claims and the cache flag,
    // then releases it. The current page may differ from the page asked, which the scripts use to
    // end a list early; e.g. answer(1, {"c","d"}, 2, 3) answers the second fetch as page 2 of 3.
    void answer(int n, const QStringList& ids, qint64 current, qint64 last, bool fromCache = false)
    {
        Request& request = requests[n];
        for (const QString& id : ids) {
            request.answer.rows.append(Row{id, QStringLiteral("row ") + id});
        }
        request.answer.currentPage = current;
        request.answer.lastPage = last;
        request.answer.origin.fromCache = fromCache;
        request.released = true;
        emit released();
    }

    // Releases request n so that its fetch throws std::runtime_error with why as the message.
    void fail(int n, const QString& why)
    {
        requests[n].failure = why;
        requests[n].released = true;
        emit released();
    }

signals:
    void released();
};

// Turns a captured failure into the list's error text by rethrowing it and reading what() of a
// std::exception, so a FakeSource failure "down" comes back as "down".
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

using List = PagedList<Row>;

// The fetcher forwards to source.fetch through a reference, so the source has to outlive every
// fetch the list starts; failure text comes from failureText.
std::unique_ptr<List> makeList(FakeSource& source)
{
    return std::make_unique<List>([&source](qint64 page) { return source.fetch(page); },
                                  // Ids starting with "~" stand for rows without a key, which are never merged.
                                  [](const Row& row) { return row.id.startsWith(u'~') ? QString() : row.id; },
                                  &failureText);
}

// Shown row ids in order joined by commas, e.g. "a,b,c"; no rows give an empty string, matching
// the "" in the table.
QString idsOf(const List& list)
{
    QStringList ids;
    for (const Row& row : list.rows()) {
        ids.append(row.id);
    }
    return ids.join(u',');
}

// The page number of every fetch in call order, e.g. "1,2,1" for a first page, a next page, then a
// reload.
QString pagesAsked(const FakeSource& source)
{
    QStringList pages;
    for (const FakeSource::Request& request : source.requests) {
        pages.append(QString::number(request.page));
    }
    return pages.join(u',');
}

// One word per page origin the list keeps: "cache,net" means the first page came from the saved
// copy and the second from the network.
QString cacheFlags(const List& list)
{
    QStringList flags;
    for (const PageOrigin& origin : list.origins()) {
        flags.append(origin.fromCache ? QStringLiteral("cache") : QStringLiteral("net"));
    }
    return flags.join(u',');
}

// Answers only the display role; a null row from rowAt gives an empty QVariant instead of being
// dereferenced.
class RowModel : public PagedListModel<Row>
{
public:
    using PagedListModel::PagedListModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Row* row = rowAt(index);
        return row && role == Qt::DisplayRole ? QVariant(row->text) : QVariant();
    }
};

// Decimal ids from from to to inclusive: idRange(1, 50) gives "1" through "50", fifty ids.
QStringList idRange(int from, int to)
{
    QStringList ids;
    for (int i = from; i <= to; ++i) {
        ids.append(QString::number(i));
    }
    return ids;
}

} // namespace

class TestPagedList : public QObject
{
    Q_OBJECT

private slots:
    // Each step: "reload [pages]", "more", "answer N ids current last [cache]" (ids comma-separated, "-" for
    // none), "fail N why", or "quiet" (failures whose text starts with "quiet" are not shown from then on).
    void cycle_data()
    {
        // Every expected column is read only after the whole script has run: asked against
        // pagesAsked, rows against idsOf, state as an int of PagedListBase::State, error against
        // errorText, more against hasMorePages, origins against cacheFlags.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("origins");

        using S = PagedListBase::State;
        QTest::newRow("first request is page 1, nothing shown before it")
            << "reload" << "1" << "" << int(S::firstLoad) << "" << false << "";
        QTest::newRow("first page shown")
            << "reload; answer 0 a,b 1 3" << "1" << "a,b" << int(S::content) << "" << true << "net";
        QTest::newRow("only page")
            << "reload; answer 0 a 1 1; more" << "1" << "a" << int(S::content) << "" << false << "net";
        QTest::newRow("empty list") << "reload; answer 0 - 1 1" << "1" << "" << int(S::empty) << "" << false << "net";
        QTest::newRow("first load failed")
            << "reload; fail 0 down" << "1" << "" << int(S::failed) << "down" << false << "";
        QTest::newRow("retry after a failed first load")
            << "reload; fail 0 down; reload; answer 1 a 1 1" << "1,1" << "a" << int(S::content) << "" << false
            << "net";
        QTest::newRow("next page appended")
            << "reload; answer 0 a,b 1 3; more; answer 1 c,d 2 3" << "1,2" << "a,b,c,d" << int(S::content) << ""
            << true << "net,net";
        QTest::newRow("last page ends the list")
            << "reload; answer 0 a 1 2; more; answer 1 b 2 2; more" << "1,2" << "a,b" << int(S::content) << ""
            << false << "net,net";
        QTest::newRow("one next page at a time")
            << "reload; answer 0 a 1 3; more; more" << "1,2" << "a" << int(S::content) << "" << true << "net";
        // Request 1 asks page 2 but the reply claims page 1 of 3; the list then reports no more
        // pages and shows a,b once, though origins still counts two pages.
        QTest::newRow("a page other than the one asked ends the list")
            << "reload; answer 0 a,b 1 3; more; answer 1 a,b 1 3" << "1,2" << "a,b" << int(S::content) << ""
            << false << "net,net";
        QTest::newRow("rows without a key of a page other than the one asked are not shown again")
            << "reload; answer 0 ~1,~2 1 3; more; answer 1 ~1,~2 1 3" << "1,2" << "~1,~2" << int(S::content) << ""
            << false << "net,net";
        // The repeated c and the duplicate d are merged by key, giving a,b,c,d,e; more stays true
        // because page 2 of 3 is not the last.
        QTest::newRow("a row already shown is not shown again")
            << "reload; answer 0 a,b,c 1 3; more; answer 1 c,d,d,e 2 3" << "1,2" << "a,b,c,d,e" << int(S::content)
            << "" << true << "net,net";
        // Two reloads make requests 0 and 1, both for page 1; answering request 1 and then request
        // 0 must leave only "new", so a reply to an older reload is never applied.
        QTest::newRow("newest reload wins over a late older answer")
            << "reload; reload; answer 1 new 1 1; answer 0 old 1 1" << "1,1" << "new" << int(S::content) << ""
            << false << "net";
        QTest::newRow("a late older answer arriving first is dropped too")
            << "reload; reload; answer 0 old 1 1" << "1,1" << "" << int(S::firstLoad) << "" << false << "";
        QTest::newRow("a next page of an earlier read is dropped")
            << "reload; answer 0 a 1 3; more; reload; answer 2 x 1 3; answer 1 b 2 3" << "1,2,1" << "x"
            << int(S::content) << "" << true << "net";
        QTest::newRow("a failed next page keeps the rows")
            << "reload; answer 0 a,b 1 3; more; fail 1 no more" << "1,2" << "a,b" << int(S::moreFailed)
            << "no more" << true << "net";
        QTest::newRow("retry of the failed next page")
            << "reload; answer 0 a,b 1 3; more; fail 1 no more; more; answer 2 c 2 3" << "1,2,2" << "a,b,c"
            << int(S::content) << "" << true << "net,net";
        QTest::newRow("reload replaces every page")
            << "reload; answer 0 a 1 2; more; answer 1 b 2 2; reload; answer 2 a,c 1 1" << "1,2,1" << "a,c"
            << int(S::content) << "" << false << "net";
        QTest::newRow("pages from the saved copy say so")
            << "reload; answer 0 a 1 3 cache; more; answer 1 b 2 3" << "1,2" << "a,b" << int(S::content) << ""
            << true << "cache,net";
        // The quiet reload failure leaves row a, content state and no error text, and the
        // following more asks nothing, so only two requests appear.
        QTest::newRow("a quiet failure of a reload keeps the rows, and asks no later page for them")
            << "quiet; reload; answer 0 a 1 2; reload; fail 1 quiet down; more" << "1,1" << "a" << int(S::content)
            << "" << false << "net";
        QTest::newRow("a quiet failure of the first load shows the empty list")
            << "quiet; reload; fail 0 quiet down" << "1" << "" << int(S::empty) << "" << false << "";
        QTest::newRow("a quiet failure after a shown one brings the rows back")
            << "quiet; reload; answer 0 a 1 1; reload; fail 1 refused; reload; fail 2 quiet down" << "1,1,1" << "a"
            << int(S::content) << "" << false << "net";
        QTest::newRow("other failures show although some are quiet")
            << "quiet; reload; fail 0 refused" << "1" << "" << int(S::failed) << "refused" << false << "";
        // "reload 3" after three shown pages asks pages 1, 2 and 3 again as requests 3, 4 and 5,
        // and the rows compared afterwards include d from the new page 3.
        QTest::newRow("a reload of three pages shows them together")
            << "reload; answer 0 a 1 4; more; answer 1 b 2 4; more; answer 2 c 3 4; reload 3; answer 3 a 1 4; "
               "answer 4 b 2 4; answer 5 c,d 3 4"
            << "1,2,3,1,2,3" << "a,b,c,d" << int(S::content) << "" << true << "net,net,net";
        // When a later page of reloadPages fails, the earlier page stays shown in content state
        // with no error text, and more pages are still reported.
        QTest::newRow("a page of a longer reload failing shows the pages before it")
            << "reload 3; answer 0 a 1 4; fail 1 down" << "1,2" << "a" << int(S::content) << "" << true << "net";
        QTest::newRow("a longer reload stops at the last page")
            << "reload 3; answer 0 a 1 1" << "1" << "a" << int(S::content) << "" << false << "net";
        QTest::newRow("a longer reload stops at a page other than the one asked")
            << "reload 3; answer 0 a 1 3; answer 1 a 1 3" << "1,2" << "a" << int(S::content) << "" << false
            << "net,net";
        QTest::newRow("a longer reload shows no keyless row of a page other than the one asked twice")
            << "reload 3; answer 0 ~1 1 3; answer 1 ~1 1 3" << "1,2" << "~1" << int(S::content) << "" << false
            << "net,net";
        QTest::newRow("a reload during a longer one wins")
            << "reload 2; answer 0 a 1 2; reload; answer 2 x 1 2; answer 1 b 2 2" << "1,2,1" << "x"
            << int(S::content) << "" << true << "net";
        // A shown reload failure keeps the earlier row a but switches the state to failed with its
        // text, unlike the quiet cases above.
        QTest::newRow("a failed reload shows its failure")
            << "reload; answer 0 a 1 1; reload; fail 1 down" << "1,1" << "a" << int(S::failed) << "down" << false
            << "net";
    }

    void cycle()
    {
        QFETCH(QString, script);
        QFETCH(QString, asked);
        QFETCH(QString, rows);
        QFETCH(int, state);
        QFETCH(QString, error);
        QFETCH(bool, more);
        QFETCH(QString, origins);

        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        // Steps split on ';' and words on single spaces, so "fail 1 no more" keeps "no more" as
        // the failure text by joining every word from the third on.
        for (const QString& step : script.split(u';')) {
            const QStringList words = step.trimmed().split(u' ');
            if (words.at(0) == u"reload") {
                if (words.size() > 1) {
                    list->reloadPages(words.at(1).toLongLong());
                } else {
                    list->reload();
                }
            } else if (words.at(0) == u"quiet") {
                list->setQuietFailures([](const std::exception_ptr& failure) {
                    return failureText(failure).startsWith(QStringLiteral("quiet"));
                });
            } else if (words.at(0) == u"more") {
                list->loadMore();
            } else if (words.at(0) == u"answer" || words.at(0) == u"fail") {
                const int n = words.at(1).toInt();
                // The fetch named by N may be issued only after earlier replies are processed, so
                // the step waits for it to exist before releasing it.
                QTRY_VERIFY(source.requests.size() > n);
                if (words.at(0) == u"answer") {
                    const QStringList ids = words.at(2) == u"-" ? QStringList() : words.at(2).split(u',');
                    source.answer(n, ids, words.at(3).toLongLong(), words.at(4).toLongLong(),
                                  words.value(5) == u"cache");
                } else {
                    source.fail(n, words.mid(2).join(u' '));
                }
                // The fetch resumes on a queued delivery; a dropped answer leaves nothing else to wait for.
                for (int pass = 0; pass < 3; ++pass) {
                    QCoreApplication::processEvents();
                }
            }
        }
        QCOMPARE(pagesAsked(source), asked);
        QCOMPARE(idsOf(*list), rows);
        QCOMPARE(int(list->state()), state);
        QCOMPARE(list->errorText(), error);
        QCOMPARE(list->hasMorePages(), more);
        QCOMPARE(cacheFlags(*list), origins);
    }

    // With page 1 of 3 shown, readRemaining asks pages 2 and 3 one at a time, each only after the
    // previous reply, and then reports the rows complete.
    void readRemainingReadsEveryPage()
    {
        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        list->reload();
        QTRY_COMPARE(source.requests.size(), 1);
        source.answer(0, {"a"}, 1, 3);
        QTRY_COMPARE(list->state(), PagedListBase::State::content);
        // complete starts false so that only a true result from readRemaining lets the later check
        // pass.
        bool done = false;
        bool complete = false;
        readAll(*list, done, complete);
        QTRY_COMPARE(source.requests.size(), 2);
        source.answer(1, {"b"}, 2, 3);
        QTRY_COMPARE(source.requests.size(), 3);
        source.answer(2, {"c"}, 3, 3);
        QTRY_VERIFY(done);
        QVERIFY(complete);
        QCOMPARE(idsOf(*list), QStringLiteral("a,b,c"));
    }

    void readRemainingStopsAtAFailedPage()
    {
        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        list->reload();
        QTRY_COMPARE(source.requests.size(), 1);
        source.answer(0, {"a"}, 1, 3);
        QTRY_COMPARE(list->state(), PagedListBase::State::content);
        bool done = false;
        // complete starts true so that the check below passes only if readRemaining returned
        // false.
        bool complete = true;
        readAll(*list, done, complete);
        QTRY_COMPARE(source.requests.size(), 2);
        source.fail(1, QStringLiteral("down"));
        QTRY_VERIFY(done);
        QVERIFY(!complete);
        QCOMPARE(list->state(), PagedListBase::State::moreFailed);
    }

    // A service that answers another page than the one asked for ends the list short of its last page: the
    // rows are not the whole list, whatever the state says.
    void readRemainingIsIncompleteWhenTheListEndsOnAnotherPage()
    {
        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        list->reload();
        QTRY_COMPARE(source.requests.size(), 1);
        source.answer(0, {"a"}, 1, 3);
        QTRY_COMPARE(list->state(), PagedListBase::State::content);
        bool done = false;
        bool complete = true;
        readAll(*list, done, complete);
        QTRY_COMPARE(source.requests.size(), 2);
        source.answer(1, {"a"}, 1, 3);
        QTRY_VERIFY(done);
        QVERIFY(!complete);
        QCOMPARE(idsOf(*list), QStringLiteral("a"));
        // No third request: the read ends on the off-page reply instead of going on to page 3.
        QCOMPARE(source.requests.size(), 2);
    }

    // The view: states on their pages, the next page asked for at the end, and a reload that keeps the place.
    void viewShowsStatesAndKeepsPositionOverAReload()
    {
        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        RowModel model(*list);
        auto* listView = new QListView;
        listView->setObjectName(QStringLiteral("rows"));
        listView->setUniformItemSizes(true);
        listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel); // as the screens scroll
        listView->setModel(&model);
        PagedListView view(*list, listView);
        auto* empty = new QLabel(QStringLiteral("لا شيء"));
        view.setEmptyPage(empty);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        list->reload();
        // Right after reload, before any reply, the view shows its loading page.
        QVERIFY(qobject_cast<LoadingPage*>(view.currentPage()));
        QTRY_COMPARE(source.requests.size(), 1);
        source.answer(0, idRange(1, 50), 1, 3);
        QTRY_COMPARE(list->state(), PagedListBase::State::content);
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(listView->isVisible());

        // Scrolled to the end: the next page is asked for; its failure leaves a retry row under the rows.
        listView->scrollToBottom();
        // Scrolling to the end of the fifty rows is what makes the view ask for page 2.
        QTRY_COMPARE(source.requests.size(), 2);
        QCOMPARE(source.requests.at(1).page, 2);
        source.fail(1, QStringLiteral("انقطع الاتصال"));
        QTRY_COMPARE(list->state(), PagedListBase::State::moreFailed);
        auto* moreText = view.findChild<QLabel*>(QStringLiteral("moreFailedText"));
        QTRY_VERIFY(moreText->isVisible());
        QCOMPARE(moreText->text(), QStringLiteral("انقطع الاتصال"));
        QCOMPARE(model.rowCount(), 50);
        view.findChild<QPushButton*>(QStringLiteral("moreRetryButton"))->click();
        QTRY_COMPARE(source.requests.size(), 3);
        listView->scrollToTop(); // away from the end, so that the page after is not asked for yet
        source.answer(2, idRange(51, 100), 2, 3);
        QTRY_COMPARE(model.rowCount(), 100);
        QVERIFY(!moreText->isVisible());

        // The focused row survives a reload (F5) that still has it, and stays where it stood in the viewport
        // although a newer row has come in above it.
        listView->setCurrentIndex(model.index(30, 0));
        listView->scrollTo(model.index(30, 0), QAbstractItemView::PositionAtCenter);
        const int position = listView->verticalScrollBar()->value();
        QVERIFY(position > 0);
        const int focusedTop = listView->visualRect(model.index(30, 0)).top();
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &f5);
        QTRY_COMPARE(source.requests.size(), 4);
        QCOMPARE(source.requests.at(3).page, 1);
        QVERIFY(listView->isVisible()); // the rows stay while the reload is on its way
        // The reply puts a new id "0" before the hundred old ids as a single page 1 of 1; row 30
        // held id "31", which now sits at row 31.
        QStringList reloaded = idRange(0, 0) + idRange(1, 100);
        source.answer(3, reloaded, 1, 1);
        QTRY_COMPARE(model.rowCount(), 101);
        QCOMPARE(listView->currentIndex().row(), 31);
        QCOMPARE(listView->visualRect(listView->currentIndex()).top(), focusedTop);
        // Keeping the focused row at the same viewport top needs the scroll value to grow by
        // exactly one row height, the height of the row added above it.
        QCOMPARE(listView->verticalScrollBar()->value(), position + listView->visualRect(model.index(0, 0)).height());

        // A reload that leaves the rows where they were keeps the scroll position as it was.
        const int kept = listView->verticalScrollBar()->value();
        // The same 101 ids again, so no row moves and the scroll value should stay unchanged.
        list->reload();
        QTRY_COMPARE(source.requests.size(), 5);
        source.answer(4, reloaded, 1, 1);
        QTRY_VERIFY(!list->isReloading());
        QCOMPARE(listView->verticalScrollBar()->value(), kept);
        QCOMPARE(listView->currentIndex().row(), 31);

        // A failed reload shows the failure and its retry; an empty answer the screen's empty page.
        list->reload();
        QTRY_COMPARE(source.requests.size(), 6);
        source.fail(5, QStringLiteral("الخادم لا يستجيب"));
        // A failed reload switches the view to its page named errorPage, whose label shows the
        // failure text.
        QTRY_COMPARE(view.currentPage()->objectName(), QStringLiteral("errorPage"));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("errorText"))->text(), QStringLiteral("الخادم لا يستجيب"));
        view.findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
        QTRY_COMPARE(source.requests.size(), 7);
        // An empty page 1 of 1 switches the view to the page given by setEmptyPage.
        source.answer(6, {}, 1, 1);
        QTRY_COMPARE(view.currentPage(), empty);
    }

    // A screen that focuses a row once the first page has settled (the order it came back from) finds the
    // rows in its view: the model has been reset before the list says the page is in.
    void rowsAreInTheModelWhenTheListSettles()
    {
        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        RowModel model(*list);
        QListView view;
        view.setModel(&model);
        int rowsWhenSettled = -1;
        int rowsWhenStateChanged = -1;
        // Both counts are taken inside the handlers, so they show what the model held when each
        // signal fired, before any later event-loop pass.
        connect(list.get(), &PagedListBase::stateChanged, &view, [&] { rowsWhenStateChanged = model.rowCount(); });
        connect(list.get(), &PagedListBase::firstPageSettled, &view, [&] {
            rowsWhenSettled = view.model()->rowCount();
            view.setCurrentIndex(model.index(2, 0));
        });
        list->reload();
        QTRY_COMPARE(source.requests.size(), 1);
        source.answer(0, {"a", "b", "c"}, 1, 1);
        QTRY_COMPARE(rowsWhenSettled, 3);
        QCOMPARE(rowsWhenStateChanged, 3);
        // One more event-loop pass, then the row chosen in the firstPageSettled handler is
        // expected to still be current.
        QCoreApplication::processEvents();
        QCOMPARE(view.currentIndex().row(), 2);
    }

    // A list destroyed (its screen closed) while a page is on its way: the page's answer arrives later, the
    // source's coroutine ends and frees its frame, and nothing of the list runs again.
    void aListGoneWhileAPageIsOnItsWayIsLeftAlone()
    {
        FakeSource source;
        std::unique_ptr<List> list = makeList(source);
        int emitted = 0;
        QObject watcher;
        // Counts three of the list's signals; any emission after the list is destroyed would make
        // emitted non-zero.
        for (auto signal : {&PagedListBase::settled, &PagedListBase::firstPageSettled, &PagedListBase::rowsReset}) {
            connect(list.get(), signal, &watcher, [&] { ++emitted; });
        }
        list->reloadPages(2);
        QTRY_COMPARE(source.requests.size(), 1);
        // The list is destroyed while request 0 is still suspended in the source.
        list.reset();
        source.answer(0, {"a"}, 1, 2);
        // finished is bumped by Ended when the fetch frame is destroyed, so this waits until the
        // answered fetch has run to its end.
        QTRY_COMPARE(source.finished, 1);
        // Page 2 is never asked for: the read ended with its list.
        QCoreApplication::processEvents();
        QCOMPARE(source.requests.size(), 1);
        QCOMPARE(emitted, 0);
    }

private:
    // Runs readRemaining in a coroutine of its own and writes its result and a done flag through
    // references, so the test can answer pages with QTRY while the read is suspended; both bools
    // have to outlive the read.
    static QCoro::Task<> readAll(List& list, bool& done, bool& complete)
    {
        complete = co_await list.readRemaining();
        done = true;
    }
};

// Supplies main, with the application object the widgets in these tests need.
QTEST_MAIN(TestPagedList)
#include "tst_PagedList.moc"
