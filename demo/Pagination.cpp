/*
 * Reads the page number and page size from the query string, falling back to page 1 and the
 * caller's default, and wraps one page of rows with the counts a client needs to page through the
 * rest.
 */
#include "Pagination.h"

#include "BodyValidator.h"

#include <algorithm>

namespace talvo::demo {

namespace {

// Largest page size allowed. A bigger per_page is cut down to 100, not refused.
constexpr int kMaxPerPage = 100;
// Keeps OFFSET arithmetic far from overflow whatever a client asks for.
constexpr int kMaxPage = 1000000;

} // namespace

Pagination::Pagination(const ApiRequest& request, int defaultPerPage) : m_perPage(defaultPerPage)
{
    // A missing or non-numeric value, or one below 1, keeps the default. For example, page 5000000
    // becomes 1000000.
    if (const auto page = BodyValidator::asInteger(Json(request.queryValue("page"))); page && *page >= 1)
        m_page = static_cast<int>(std::min<std::int64_t>(*page, kMaxPage));
    if (const auto perPage = BodyValidator::asInteger(Json(request.queryValue("per_page"))); perPage && *perPage >= 1)
        m_perPage = static_cast<int>(std::min<std::int64_t>(*perPage, kMaxPerPage));
}

Json Pagination::wrap(Json rows, std::int64_t total) const
{
    // Ceiling division with a floor of one page. A total of 45 at 20 per page gives 3, and a total
    // of 0 still reports last_page 1.
    const std::int64_t lastPage = std::max<std::int64_t>(1, (total + m_perPage - 1) / m_perPage);
    const auto count = static_cast<std::int64_t>(rows.size());
    Json page = Json::object();
    page["current_page"] = m_page;
    page["data"] = std::move(rows);
    // from and to number the rows across the whole list. Page 3 at 20 per page with 5 rows gives
    // 41 and 45; an empty page gives null for both.
    page["from"] = count > 0 ? Json(offset() + 1) : Json(nullptr);
    page["last_page"] = lastPage;
    page["per_page"] = m_perPage;
    page["to"] = count > 0 ? Json(offset() + count) : Json(nullptr);
    page["total"] = total;
    return page;
}

} // namespace talvo::demo
