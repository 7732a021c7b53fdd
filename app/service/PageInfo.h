#pragma once

#include "service/ApiClient.h"

#include <nlohmann/json.hpp>

namespace talvo {

// Where one answer of a paged list stands: the service pages its lists ("current_page", "last_page") and
// the client asks for the next page with the "page" query parameter.
struct PageInfo
{
    qint64 currentPage = 1;
    qint64 lastPage = 1;

    bool hasNext() const { return currentPage < lastPage; }
    qint64 nextPage() const { return currentPage + 1; }

    // An answer without paging members counts as the only page; a last page before the current one means
    // there is nothing after it.
    static PageInfo parse(const nlohmann::ordered_json& answer);
    // The first page is asked for exactly as an unpaged list (no "page" parameter), so its address and its
    // saved offline copy stay the same; later pages append "page".
    static QueryItems withPage(QueryItems query, qint64 page);
};

} // namespace talvo
