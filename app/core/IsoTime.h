#pragma once

#include "core/UtcTime.h"

#include <QString>

#include <optional>

namespace talvo {

// 2025-03-01T09:15:02.114Z, or 2025-03-01T09:15:02.114250Z when the microseconds are not zero.
QString formatIsoUtc(UtcTime time);

// Accepts an ISO-8601 date and time with any number of fraction digits and "Z", an offset, or no zone
// (taken as UTC). Answers nothing when the text is not such a time.
std::optional<UtcTime> parseIsoTime(const QString& text);

} // namespace talvo
