/*
 * Fetches a paged list one page after another until the last page, a cancellation or a failure. It
 * also records whether any page came from the offline cache and when.
 */
#include "PagedReader.h"

#include "service/ApiException.h"

namespace talvo {

namespace {
const QByteArray cacheHeader = QByteArrayLiteral("x-talvo-offline-cache");
const QByteArray savedAtHeader = QByteArrayLiteral("x-talvo-cache-saved-at");
} // namespace

QCoro::Task<PagedReader::Result> PagedReader::readAll(ApiClient& api, QString path, QueryItems query, PageOf pageOf,
                                                      std::shared_ptr<Control> control)
{
    Result result;
    qint64 page = 1;
    while (true) {
        // Cancellation is seen only between pages; a request already sent runs to its end.
        if (control->cancelled) {
            result.cancelled = true;
            co_return result;
        }
        HttpResponse response;
        try {
            const HttpHeaders headers = co_await api.authHeaders(false);
            response = co_await api.send("GET", api.buildUrl(path, PageInfo::withPage(query, page)), headers,
                                         std::nullopt);
        } catch (const std::exception&) {
            // A failing first page raises to the caller. A failure on a later page keeps the pages
            // already read and marks the result incomplete.
            if (page == 1) {
                throw;
            }
            result.complete = false;
            co_return result;
        }
        // A refusal by the service raises here whatever the page.
        ordered_json answer = api.judge(response);
        // A non-empty cache header on any page marks the whole result as cached.
        if (!response.header(cacheHeader).isEmpty()) {
            result.fromCache = true;
            const QString savedAt = QString::fromUtf8(response.header(savedAtHeader));
            // Across pages, the text that compares smallest is kept as savedAt.
            if (!savedAt.isEmpty() && (!result.savedAt || savedAt < *result.savedAt)) {
                result.savedAt = savedAt;
            }
        }
        // A caller-given pageOf reads the paging where the list nests it; otherwise the answer's
        // top level is read.
        const PageInfo info = pageOf ? pageOf(answer) : PageInfo::parse(answer);
        // A service that ignores "page" returns page 1 again, so the reader stops before appending
        // duplicate rows.
        if (info.currentPage != page) {
            // A service that ignores "page" answers page 1 again: its rows are already here.
            co_return result;
        }
        result.pages.append(std::move(answer));
        if (control->onProgress) {
            // Progress is reported after each appended page, with the total taken from that page's
            // answer.
            control->onProgress(page, info.lastPage);
        }
        if (!info.hasNext()) {
            co_return result;
        }
        page = info.nextPage();
    }
}

} // namespace talvo
