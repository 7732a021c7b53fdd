/*
 * Reads the paging members of a list answer and adds the "page" parameter to requests for later
 * pages.
 */
#include "PageInfo.h"

#include "service/JsonRules.h"

#include <algorithm>

namespace talvo {

PageInfo PageInfo::parse(const nlohmann::ordered_json& answer)
{
    PageInfo info;
    info.currentPage = std::max<qint64>(1, jsonInt(answer, "current_page"));
    // A last_page of 3 with a current_page of 5 gives lastPage 5, so hasNext() is false. A missing
    // current_page reads as 0 and is raised to 1.
    info.lastPage = std::max(info.currentPage, jsonInt(answer, "last_page"));
    return info;
}

QueryItems PageInfo::withPage(QueryItems query, qint64 page)
{
    if (page > 1) {
        query.append({QStringLiteral("page"), QString::number(page)});
    }
    return query;
}

} // namespace talvo
