#pragma once

#include "ApiTypes.h"

#include <cstdint>

namespace talvo::demo {

// One page of a list, read from the "page" and "per_page" query parameters, and the paginator object that
// wraps the page's rows in "data".
class Pagination
{
public:
    Pagination(const ApiRequest& request, int defaultPerPage);

    int page() const { return m_page; }
    int perPage() const { return m_perPage; }
    std::int64_t offset() const { return static_cast<std::int64_t>(m_page - 1) * m_perPage; }

    Json wrap(Json rows, std::int64_t total) const;

private:
    int m_page = 1;
    int m_perPage = 20;
};

} // namespace talvo::demo
