#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace talvo::demo {

// Times as the service writes them: UTC ISO-8601 with microseconds and "Z", which also sort as text.
class DemoClock
{
public:
    static std::int64_t nowSeconds();
    static std::string iso(std::int64_t unixSeconds);
    static std::string nowIso() { return iso(nowSeconds()); }
    // The calendar date (YYYY-MM-DD) of a moment, in UTC.
    static std::string date(std::int64_t unixSeconds);
    // True for a real calendar date written YYYY-MM-DD.
    static bool isValidDate(const std::string& text);
    // True for an ISO-8601 date and time such as 2025-03-01T09:15:00Z or with an offset or fraction.
    static bool isIsoDateTime(const std::string& text);
};

} // namespace talvo::demo
