#pragma once

#include "core/SignalWait.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <algorithm>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace talvo::ui {

// Where one page's answer came from: the service itself, or the offline copy saved at savedAt.
struct PageOrigin
{
    bool fromCache = false;
    QDateTime savedAt;
    // What the page said of the whole list as it stood when the page was read (a statement's balance and number
    // of entries), so that pages of one consistent read can be told from pages read around a change; empty when
    // the source does not say.
    QString snapshot;

    friend bool operator==(const PageOrigin&, const PageOrigin&) = default;
};

// One page as a list's source answers it: the rows in the service's order and where the page stands.
template<typename T>
struct FetchedPage
{
    QList<T> rows;
    qint64 currentPage = 1;
    qint64 lastPage = 1;
    PageOrigin origin;
};

// The request cycle of a paged list, without its rows: which request is the newest, which page comes next,
// and the state a view shows. PagedList<T> holds the rows; PagedListView shows the states.
class PagedListBase : public QObject
{
    Q_OBJECT

public:
    enum class State {
        firstLoad,   // nothing shown yet and the first page on its way
        content,     // rows shown (a reload or a next page may be on its way)
        empty,       // the list has no rows
        failed,      // the first page (or a reload) failed: errorText() says why
        moreFailed,  // rows shown, the next page failed: errorText() says why, loadMore() tries it again
    };
    Q_ENUM(State)

    using FailureText = std::function<QString(const std::exception_ptr&)>;
    using FailureFilter = std::function<bool(const std::exception_ptr&)>;

    State state() const { return m_state; }
    const QString& errorText() const { return m_errorText; }
    // What a screen shows in place of its rows: a progress page while the first page or a reload is read, and
    // the first page's failure.
    bool isReadingFirstPage() const { return m_state == State::firstLoad || m_reloading; }
    std::optional<QString> firstPageFailure() const
    {
        return m_state == State::failed ? std::optional<QString>(m_errorText) : std::nullopt;
    }
    // A reload has been asked for and its answer has not arrived (rows of the previous read may be shown).
    bool isReloading() const { return m_reloading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMorePages() const { return m_morePages; }
    // Whether the rows end with the service's own last page: not after an answer for another page than the one
    // asked for, nor when rows of an earlier read are kept over a quiet failure.
    bool holdsLastPage() const { return m_holdsLastPage; }
    // The page last added, and where each page shown came from, in page order.
    qint64 lastPageRead() const { return m_lastPage; }
    const QList<PageOrigin>& origins() const { return m_origins; }
    bool anyFromCache() const;
    virtual int rowCount() const = 0;
    // The key of a row, for keeping the focused row over a reload; empty when the row has none.
    virtual QString keyAt(int row) const = 0;
    virtual int rowOfKey(const QString& key) const = 0;

    // Failures of the first page (or a reload) for which this answers true end the read quietly: the rows
    // read before stay, in the content or empty state, no failure is shown and no further page is asked for
    // them. Unset, every failure shows.
    void setQuietFailures(FailureFilter quiet) { m_quietFailure = std::move(quiet); }

    // Asks for the first page again and, after it, for the pages up to pageCount, and shows them together
    // once they are in, so that a row the user had scrolled to is still there. A later page that fails ends
    // the read with the pages before it; scrolling to the end asks for it again.
    void reloadPages(qint64 pageCount);

public slots:
    // Asks for the first page again; the rows shown stay until it has arrived.
    void reload();
    // Asks for the page after the last one shown, unless one is on its way or none is left.
    void loadMore();

signals:
    void stateChanged(talvo::ui::PagedListBase::State state);
    void rowsAboutToBeReset();
    void rowsReset();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    // A request has ended (whatever its outcome) or been dropped for a newer one.
    void settled();
    // The newest first page has arrived or failed: the list shows its outcome.
    void firstPageSettled();

protected:
    explicit PagedListBase(FailureText failureText, QObject* parent);

    // Reads one page (and, for page 1, the further pages pagesWanted() asks for); the derived list keeps the
    // answer when isCurrent() says it still counts, puts its rows in, and then calls pageArrived().
    virtual QCoro::Task<> fetchInto(quint64 generation, qint64 page) = 0;
    // How many pages the reload under way reads before it shows them (1 but after reloadPages()).
    qint64 pagesWanted() const { return m_pagesWanted; }

    // Called by the derived list once a page's answer (or failure) is in: whether it is still wanted.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    quint64 generation() const { return m_generation; }
    void pageArrived(qint64 asked, qint64 currentPage, qint64 lastPage, const PageOrigin& origin);
    // The first page and those read after it in one reload: lastAsked is the last page read, origins one per page.
    void pagesArrived(qint64 lastAsked, qint64 currentPage, qint64 lastPage, const QList<PageOrigin>& origins);
    void pageFailed(qint64 asked, const std::exception_ptr& failure);
    void setState(State state);

private:
    QCoro::Task<> run(quint64 generation, qint64 page);
    void settle(qint64 asked, qint64 currentPage, qint64 lastPage, bool firstPage);

    FailureText m_failureText;
    FailureFilter m_quietFailure;
    qint64 m_pagesWanted = 1;
    State m_state = State::firstLoad;
    QString m_errorText;
    quint64 m_generation = 0;
    bool m_reloading = false;
    bool m_loadingMore = false;
    bool m_morePages = false;
    bool m_holdsLastPage = false;
    qint64 m_lastPage = 0;
    QList<PageOrigin> m_origins;
};

// A paged list of rows of type T, keyed by keyOf (rows with an empty key are never merged). The first request
// is fetch(1), which the source must send exactly as an unpaged list; later pages are fetch(N).
template<typename T>
class PagedList : public PagedListBase
{
public:
    using Fetch = std::function<QCoro::Task<FetchedPage<T>>(qint64 page)>;
    using KeyOf = std::function<QString(const T&)>;

    PagedList(Fetch fetch, KeyOf keyOf, FailureText failureText, QObject* parent = nullptr)
        : PagedListBase(std::move(failureText), parent), m_fetch(std::move(fetch)), m_keyOf(std::move(keyOf))
    {
    }

    const QList<T>& rows() const { return m_rows; }
    int rowCount() const override { return int(m_rows.size()); }
    QString keyAt(int row) const override
    {
        return row >= 0 && row < m_rows.size() ? m_keyOf(m_rows.at(row)) : QString();
    }
    int rowOfKey(const QString& key) const override { return key.isEmpty() ? -1 : m_rowOfKey.value(key, -1); }

    // Reads every page not read yet, one after another (a page already on its way is waited for, not asked
    // again). True when the list then holds the service's last page; false when a page failed, a reload took
    // over, or the list ended on an answer for another page than the one asked for.
    QCoro::Task<bool> readRemaining()
    {
        QPointer<PagedListBase> self(this);
        while (self && (isReloading() || isLoadingMore())) {
            co_await nextSignal(static_cast<PagedListBase*>(this), &PagedListBase::settled);
        }
        while (self && (state() == State::content || state() == State::moreFailed) && hasMorePages()) {
            const quint64 startedIn = generation();
            loadMore();
            while (self && isLoadingMore()) {
                co_await nextSignal(static_cast<PagedListBase*>(this), &PagedListBase::settled);
            }
            if (!self || !isCurrent(startedIn) || state() == State::moreFailed) {
                co_return false;
            }
        }
        co_return self && (state() == State::content || state() == State::empty) && holdsLastPage();
    }

protected:
    QCoro::Task<> fetchInto(quint64 generation, qint64 page) override
    {
        QPointer<PagedListBase> self(this);
        const qint64 wanted = page == 1 ? std::max<qint64>(1, pagesWanted()) : 1;
        std::optional<FetchedPage<T>> answer;
        std::exception_ptr failure;
        try {
            answer = co_await m_fetch(page);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !isCurrent(generation)) {
            co_return;
        }
        if (failure) {
            pageFailed(page, failure);
            co_return;
        }
        if (page == 1) {
            QList<PageOrigin> origins{answer->origin};
            qint64 asked = 1;
            qint64 currentPage = answer->currentPage;
            qint64 lastPage = answer->lastPage;
            QList<T> rows = std::move(answer->rows);
            while (asked < wanted && currentPage == asked && currentPage < lastPage) {
                std::optional<FetchedPage<T>> next;
                try {
                    next = co_await m_fetch(asked + 1);
                } catch (...) {
                    // The pages read so far are shown; scrolling to the end asks for this one again.
                    qWarning() << "paged list: page" << asked + 1 << "of a reload failed";
                }
                if (!self || !isCurrent(generation)) {
                    co_return;
                }
                if (!next) {
                    break;
                }
                ++asked;
                currentPage = next->currentPage;
                lastPage = next->lastPage;
                origins.append(next->origin);
                // Another page than the one asked for ends the list (pagesArrived); its rows are those of a page
                // already read, and rows without a key would be shown twice.
                if (currentPage == asked) {
                    rows.append(std::move(next->rows));
                }
            }
            // The rows are in the model before the state and the settled signals say so: a screen acting on
            // them (focusing a row) finds them there.
            emit rowsAboutToBeReset();
            m_rows.clear();
            m_rowOfKey.clear();
            addRows(rows);
            emit rowsReset();
            pagesArrived(asked, currentPage, lastPage, origins);
            co_return;
        }
        QList<T> fresh;
        QSet<QString> seen;
        if (answer->currentPage != page) {
            // Another page than the one asked for ends the list (pageArrived); its rows are not this page's.
            answer->rows.clear();
        }
        for (T& row : answer->rows) {
            const QString key = m_keyOf(row);
            if (!key.isEmpty() && (m_rowOfKey.contains(key) || seen.contains(key))) {
                continue;
            }
            seen.insert(key);
            fresh.append(std::move(row));
        }
        if (!fresh.isEmpty()) {
            emit rowsAboutToBeAppended(int(m_rows.size()), int(m_rows.size() + fresh.size()) - 1);
            addRows(fresh);
            emit rowsAppended();
        }
        pageArrived(page, answer->currentPage, answer->lastPage, answer->origin);
    }

private:
    void addRows(const QList<T>& rows)
    {
        // Only an empty list is sized up front: reserving the exact size on every page appended would copy
        // every row read so far each time (the longest part of appending to a long list).
        if (m_rows.isEmpty()) {
            m_rows.reserve(rows.size());
        }
        for (const T& row : rows) {
            const QString key = m_keyOf(row);
            if (!key.isEmpty()) {
                if (m_rowOfKey.contains(key)) {
                    continue;
                }
                m_rowOfKey.insert(key, int(m_rows.size()));
            }
            m_rows.append(row);
        }
    }

    Fetch m_fetch;
    KeyOf m_keyOf;
    QList<T> m_rows;
    QHash<QString, int> m_rowOfKey;
};

} // namespace talvo::ui
