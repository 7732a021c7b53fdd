#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace talvo {

// Microsecond resolution because stored times keep six fraction digits when the microseconds are not zero.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// 2025-03-01T09:15:02.114Z, or 2025-03-01T09:15:02.114250Z when the microseconds are not zero.
QString formatIsoUtc(UtcTime time);

// Accepts an ISO-8601 date and time with any number of fraction digits and "Z", an offset, or no zone
// (taken as UTC). Answers nothing when the text is not such a time.
std::optional<UtcTime> parseIsoTime(const QString& text);

} // namespace talvo
