#include "SessionWriteLock.h"

#include <QCoreApplication>
#include <QTimer>

namespace talvo {

namespace {

bool held = false;
std::deque<std::coroutine_handle<>> waiters;

} // namespace

SessionWriteLock::Guard& SessionWriteLock::Guard::operator=(Guard&& other) noexcept
{
    if (this != &other) {
        if (m_held) {
            release();
        }
        m_held = other.m_held;
        other.m_held = false;
    }
    return *this;
}

SessionWriteLock::Guard::~Guard()
{
    if (m_held) {
        release();
    }
}

bool SessionWriteLock::Acquisition::await_ready() const noexcept
{
    if (held) {
        return false;
    }
    held = true;
    return true;
}

void SessionWriteLock::Acquisition::await_suspend(std::coroutine_handle<> waiter)
{
    waiters.push_back(waiter);
}

bool SessionWriteLock::isHeld()
{
    return held;
}

void SessionWriteLock::release()
{
    if (waiters.empty()) {
        held = false;
        return;
    }
    // The lock passes straight to the oldest waiter, which continues from the event loop rather than inside
    // the releasing coroutine's own unwinding.
    const std::coroutine_handle<> next = waiters.front();
    waiters.pop_front();
    QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
}

} // namespace talvo
