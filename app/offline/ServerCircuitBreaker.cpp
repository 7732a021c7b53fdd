#include "ServerCircuitBreaker.h"

#include "core/SignalWait.h"

namespace talvo {

ServerCircuitBreaker::ServerCircuitBreaker(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : Clock::system())
{
}

ServerCircuitBreaker& ServerCircuitBreaker::instance()
{
    // Never destroyed: clients and background work may still consult it while the process winds down.
    static ServerCircuitBreaker* const breaker = new ServerCircuitBreaker(Clock::system());
    return *breaker;
}

bool ServerCircuitBreaker::isOpen() const
{
    return m_openUntil && m_clock->now() < *m_openUntil;
}

bool ServerCircuitBreaker::isBlocked() const
{
    // A probe blocks only while it tests a service that has failed. A probe claimed while nothing has failed
    // (the session check at start-up) must not refuse the screens' first reads of a service that is up.
    return isOpen() || (m_probe && m_openUntil);
}

bool ServerCircuitBreaker::isHalfOpen() const
{
    return m_openUntil && !m_probe && !(m_clock->now() < *m_openUntil);
}

bool ServerCircuitBreaker::isClosed() const
{
    return !m_openUntil && !m_probe;
}

ServerCircuitBreaker::ProbeId ServerCircuitBreaker::tryBeginProbe()
{
    if (m_probe || isOpen()) {
        return 0;
    }
    m_probe = ++m_lastProbe;
    return m_probe;
}

void ServerCircuitBreaker::recordSuccess()
{
    m_openUntil.reset();
    endProbe();
}

void ServerCircuitBreaker::recordFailure()
{
    m_openUntil = m_clock->now() + openWindow;
    endProbe();
}

void ServerCircuitBreaker::releaseProbe(ProbeId probe)
{
    if (probe != 0 && probe == m_probe) {
        endProbe();
    }
}

void ServerCircuitBreaker::reset()
{
    m_openUntil.reset();
    endProbe();
}

void ServerCircuitBreaker::endProbe()
{
    if (!m_probe) {
        return;
    }
    m_probe = 0;
    emit probeFinished();
}

QCoro::Task<void> ServerCircuitBreaker::probeEnded()
{
    if (m_probe) {
        co_await nextSignal(this, &ServerCircuitBreaker::probeFinished);
    }
}

} // namespace talvo
