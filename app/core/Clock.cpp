/*
 * Provides one shared system clock that reads the wall clock truncated to microseconds, and sets a
 * manual clock's starting time.
 */
#include "Clock.h"

namespace talvo {

namespace {
class SystemClock : public Clock
{
public:
    UtcTime now() const override
    {
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    }
};
} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(UtcTime start)
    : m_now(start)
{
}

} // namespace talvo
