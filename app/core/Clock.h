#pragma once

#include "UtcTime.h"

#include <memory>

namespace talvo {

// "Now" for every rule that depends on time, so tests move time instead of waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual UtcTime now() const = 0;

    // The process-wide wall clock.
    static std::shared_ptr<Clock> system();
};

// A clock that only moves when told to.
class ManualClock : public Clock
{
public:
    explicit ManualClock(UtcTime start);
    UtcTime now() const override { return m_now; }
    void set(UtcTime time) { m_now = time; }
    void advance(std::chrono::microseconds by) { m_now += by; }

private:
    UtcTime m_now;
};

} // namespace talvo
