// How the one paged list copes with long lists, with the movement history's model and delegate at the users'
// window size: the time from a 5,000-row answer to its first painted rows, the same for the first of 100 pages
// of 50, the longest UI stall while a page is appended (the 100th among them), and the resident memory the
// 5,000 rows add. Each append is measured twice: on the wall clock, which a loaded machine stretches, and on the
// main thread's CPU clock, which counts only the work the UI thread did for it. Prints the figures; it sets no
// limits. With --grab=FILE.png it also saves the 5,000-row list as painted.

#include "service/StockMovement.h"
#include "ui/PagedList.h"
#include "ui/PagedListView.h"
#include "ui/Theme.h"
#include "warehouse/inventory/MovementListModel.h"
#include "warehouse/inventory/MovementRowDelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QScrollBar>

#include <cstdio>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <ctime>
#endif

using namespace talvo;

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs()
{
#ifdef Q_OS_WIN
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    const auto ticks = [](const FILETIME& t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 1e4; // 100 ns ticks
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
#endif
}

StockMovement movement(qint64 id)
{
    StockMovement m;
    m.id = id;
    m.movementType = id % 3 ? QStringLiteral("sale") : QStringLiteral("adjustment_in");
    m.quantityDelta = id % 3 ? -(id % 7) : id % 11;
    m.stockBefore = 1000 + id;
    m.stockAfter = 1000 + id + m.quantityDelta;
    m.reason = QStringLiteral("حركة رقم %1").arg(id);
    m.createdAt = QStringLiteral("2025-03-01T09:15:00Z");
    m.createdByName = QStringLiteral("أحمد");
    return m;
}

// Answers every page at once from memory: what is measured is the list, not a network.
class Source
{
public:
    Source(int pageSize, int pages) : m_pageSize(pageSize), m_pages(pages) {}

    QCoro::Task<ui::FetchedPage<StockMovement>> fetch(qint64 page)
    {
        ui::FetchedPage<StockMovement> answer;
        answer.currentPage = page;
        answer.lastPage = m_pages;
        answer.rows.reserve(m_pageSize);
        for (int i = 0; i < m_pageSize; ++i) {
            answer.rows.append(movement((page - 1) * m_pageSize + i + 1));
        }
        co_return answer;
    }

private:
    int m_pageSize;
    int m_pages;
};

// Notes when the viewport has painted.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Screen
{
    Source source;
    ui::PagedList<StockMovement> list;
    MovementListModel model;
    QListView* view;
    ui::PagedListView paged;
    PaintWatch watch;

    Screen(int pageSize, int pages)
        : source(pageSize, pages), list([this](qint64 page) { return source.fetch(page); },
                                        [](const StockMovement& m) { return QString::number(m.id); }, {}),
          model(list), view(new QListView), paged(list, view)
    {
        view->setModel(&model);
        view->setItemDelegate(new MovementRowDelegate(view));
        view->setUniformItemSizes(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->viewport()->installEventFilter(&watch);
        paged.resize(1440, 900);
        paged.show();
        QApplication::processEvents();
    }

    // From the request to the first paint of its rows, in milliseconds.
    double loadFirstPage()
    {
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        list.reload();
        while (!watch.painted) {
            QApplication::processEvents();
        }
        return timer.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::Theme::apply(app);

    const long before = residentKb();
    {
        Screen screen(5000, 1);
        const double firstPaint = screen.loadFirstPage();
        std::printf("5000-row answer to first painted rows: %.1f ms (%d rows)\n", firstPaint,
                    screen.model.rowCount());
        std::printf("resident memory growth with 5000 rows shown: %.1f MB\n", (residentKb() - before) / 1024.0);
        for (const QString& argument : app.arguments()) {
            if (argument.startsWith(QLatin1String("--grab="))) {
                screen.paged.grab().save(argument.mid(7));
            }
        }
    }

    Screen screen(50, 100);
    const double firstPaint = screen.loadFirstPage();
    std::printf("first of 100 pages of 50 to first painted rows: %.1f ms\n", firstPaint);
    double longest = 0;
    double last = 0;
    double longestCpu = 0;
    double lastCpu = 0;
    qint64 longestCpuPage = 0;
    // Pages are asked for here one at a time, not by the scroll position, so each stall is one page's.
    screen.view->findChild<QObject*>(QStringLiteral("nextPageTrigger"))->blockSignals(true);
    while (screen.list.hasMorePages()) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        screen.watch.painted = false;
        // The page arrives, is laid out, and the user, at the end of the list, sees its rows painted. Waiting for
        // the paint sleeps rather than spins, so that the CPU clock counts the append's work alone.
        screen.list.loadMore();
        screen.view->scrollToBottom();
        while (!screen.watch.painted) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        last = timer.nsecsElapsed() / 1e6;
        lastCpu = threadCpuMs() - cpuBefore;
        longest = std::max(longest, last);
        if (lastCpu > longestCpu) {
            longestCpu = lastCpu;
            longestCpuPage = screen.list.lastPageRead();
        }
    }
    std::printf("appending a page of 50 (rows now %d): longest UI stall %.2f ms, 100th page %.2f ms\n",
                screen.model.rowCount(), longest, last);
    std::printf("main thread CPU for appending a page of 50: longest %.2f ms (page %lld), 100th page %.2f ms\n",
                longestCpu, static_cast<long long>(longestCpuPage), lastCpu);
    return 0;
}
