#include "PagedList.h"

#include <algorithm>

namespace talvo::ui {

PagedListBase::PagedListBase(FailureText failureText, QObject* parent)
    : QObject(parent), m_failureText(std::move(failureText))
{
}

bool PagedListBase::anyFromCache() const
{
    return std::any_of(m_origins.cbegin(), m_origins.cend(), [](const PageOrigin& o) { return o.fromCache; });
}

void PagedListBase::reload()
{
    reloadPages(1);
}

void PagedListBase::reloadPages(qint64 pageCount)
{
    m_pagesWanted = std::max<qint64>(1, pageCount);
    // A newer request wins: answers of every earlier one, first pages and next pages alike, are dropped.
    ++m_generation;
    const bool droppedMore = m_loadingMore;
    m_reloading = true;
    m_loadingMore = false;
    if (droppedMore) {
        emit settled();
    }
    if (m_state == State::failed || (m_state == State::empty && rowCount() == 0)) {
        setState(State::firstLoad);
    }
    run(m_generation, 1);
}

void PagedListBase::loadMore()
{
    if (m_reloading || m_loadingMore || !m_morePages
        || (m_state != State::content && m_state != State::moreFailed)) {
        return;
    }
    m_loadingMore = true;
    m_errorText.clear();
    setState(State::content);
    run(m_generation, m_lastPage + 1);
}

QCoro::Task<> PagedListBase::run(quint64 generation, qint64 page)
{
    // Nothing awaits this task: what fetchInto could throw is reported here, never lost.
    QPointer<PagedListBase> self(this);
    try {
        co_await fetchInto(generation, page);
    } catch (...) {
        qWarning() << "paged list: a page could not be shown";
        if (self && isCurrent(generation)) {
            pageFailed(page, std::current_exception());
        }
    }
}

void PagedListBase::pageArrived(qint64 asked, qint64 currentPage, qint64 lastPage, const PageOrigin& origin)
{
    if (asked == 1) {
        pagesArrived(1, currentPage, lastPage, {origin});
        return;
    }
    m_loadingMore = false;
    m_origins.append(origin);
    settle(asked, currentPage, lastPage, false);
}

void PagedListBase::pagesArrived(qint64 lastAsked, qint64 currentPage, qint64 lastPage,
                                 const QList<PageOrigin>& origins)
{
    m_reloading = false;
    m_origins = origins;
    settle(lastAsked, currentPage, lastPage, true);
}

void PagedListBase::settle(qint64 asked, qint64 currentPage, qint64 lastPage, bool firstPage)
{
    m_lastPage = asked;
    // A service that answers another page than the one asked for (one that ignores "page" answers page 1
    // again) ends the list, so the same rows are not asked for forever.
    m_morePages = currentPage == asked && currentPage < lastPage;
    m_holdsLastPage = currentPage == asked && currentPage >= lastPage;
    m_errorText.clear();
    setState(rowCount() == 0 ? State::empty : State::content);
    emit settled();
    if (firstPage) {
        emit firstPageSettled();
    }
}

void PagedListBase::pageFailed(qint64 asked, const std::exception_ptr& failure)
{
    if (asked == 1 && m_quietFailure && m_quietFailure(failure)) {
        m_reloading = false;
        // The rows kept may answer an earlier filter than the one this read asked for: a next page asked now
        // would be the new filter's, appended to the old rows. Only a reload reads further.
        m_morePages = false;
        m_holdsLastPage = false;
        m_errorText.clear();
        setState(rowCount() == 0 ? State::empty : State::content);
        emit settled();
        emit firstPageSettled();
        return;
    }
    m_errorText = m_failureText ? m_failureText(failure) : QString();
    if (asked == 1) {
        m_reloading = false;
        setState(State::failed);
    } else {
        // The rows shown stay; the failed page is asked again only when the user asks for it.
        m_loadingMore = false;
        setState(State::moreFailed);
    }
    emit settled();
    if (asked == 1) {
        emit firstPageSettled();
    }
}

void PagedListBase::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    if (changed) {
        emit stateChanged(state);
    }
}

} // namespace talvo::ui
