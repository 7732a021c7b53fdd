/*
 * Turns Unix seconds into UTC text and checks date and date-time strings. iso always writes six
 * zero fraction digits, so every stamp it produces has the same width and sorts correctly as text.
 * date takes the first ten characters of iso. isIsoDateTime reuses isValidDate for the calendar
 * check.
 */
#include "DemoClock.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace talvo::demo {

std::int64_t DemoClock::nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string DemoClock::iso(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[96];
    // The fraction is always ".000000" because the input has whole-second resolution.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.000000Z", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::string DemoClock::date(std::int64_t unixSeconds)
{
    return iso(unixSeconds).substr(0, 10);
}

bool DemoClock::isValidDate(const std::string& text)
{
    static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    std::smatch m;
    if (!std::regex_match(text, m, pattern))
        return false;
    const int year = std::stoi(m[1].str());
    const int month = std::stoi(m[2].str());
    const int day = std::stoi(m[3].str());
    // Month is range-checked before it is used to index kDays, keeping the index within 0..11.
    if (year < 1900 || year > 2200 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian rule: 2024 and 2000 are leap years but 2100 is not, so "2100-02-29" is
    // rejected.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int limit = kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
    return day <= limit;
}

bool DemoClock::isIsoDateTime(const std::string& text)
{
    static const std::regex pattern(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?(Z|[+-]\d{2}:?\d{2})$)");
    // Length is capped before the regex runs. The calendar check on the first ten characters then
    // rejects a well-formed but impossible time such as "2025-02-30T10:00:00Z".
    return text.size() <= 64 && std::regex_match(text, pattern) && isValidDate(text.substr(0, 10));
}

} // namespace talvo::demo
