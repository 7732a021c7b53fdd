#pragma once

#include <chrono>

namespace talvo {

// Microsecond resolution because stored times keep six fraction digits when the microseconds are not zero.
// The type alone, for the many headers that hold a time; reading and writing it as text is in IsoTime.h, so that
// a change there rebuilds only the code that does so.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

} // namespace talvo
