#pragma once

#include "core/Clock.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace talvo {

// Remembers that the service has just failed: for 30 s after a failure no request goes out, then one
// request at a time probes the service. One per process, shared by every client.
class ServerCircuitBreaker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds openWindow{30};
    // Names one claimed probe; 0 names none, so a claim can be tested like a flag.
    using ProbeId = quint64;

    explicit ServerCircuitBreaker(std::shared_ptr<Clock> clock = Clock::system(), QObject* parent = nullptr);

    // The process-wide breaker, created on first use.
    static ServerCircuitBreaker& instance();

    bool isOpen() const;
    // Open, or a probe is testing a service that has failed.
    bool isBlocked() const;
    bool isHalfOpen() const;
    bool isClosed() const;
    bool hasProbe() const { return m_probe != 0; }
    // Check-and-set without any wait in between, so exactly one caller claims the probe. The probe's id, or 0
    // when it was not claimed.
    ProbeId tryBeginProbe();
    void recordSuccess();
    void recordFailure();
    // Ends the probe without a verdict on the server: its request was dropped unanswered because its owner
    // went away, so the next request may probe again. Only the probe named ends: one that a verdict has
    // already ended, and any later probe of another request, are left alone.
    void releaseProbe(ProbeId probe);
    // Completes when the current probe ends (at once when there is none).
    QCoro::Task<void> probeEnded();

    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }
    // Back to the closed state with no probe (tests and a new process start here).
    void reset();

signals:
    void probeFinished();

private:
    void endProbe();

    std::shared_ptr<Clock> m_clock;
    std::optional<UtcTime> m_openUntil;
    ProbeId m_probe = 0;
    ProbeId m_lastProbe = 0;
};

} // namespace talvo
