#pragma once

#include <coroutine>
#include <deque>

namespace talvo {

// Session writes (a sign-in's token and snapshot, a revalidation's snapshot, clearing the stored session) each
// suspend several times inside the secure store. One must end before the next begins: otherwise a clear that
// has already compared the token deletes the keys of a sign-in that landed in between. Process-wide, because
// every SessionStore of the process writes the same keys. Not reentrant: a holder never asks again.
class SessionWriteLock
{
public:
    class Acquisition;

    // Held from acquisition until it is destroyed; the next waiter, oldest first, then continues.
    class Guard
    {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept : m_held(other.m_held) { other.m_held = false; }
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

    private:
        friend class SessionWriteLock;
        friend class Acquisition;
        explicit Guard(bool held) : m_held(held) {}
        bool m_held = false;
    };

    class Acquisition
    {
    public:
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Guard await_resume() const noexcept { return Guard(true); }
    };

    // co_await SessionWriteLock::acquire() yields the Guard.
    static Acquisition acquire() { return {}; }
    static bool isHeld();

private:
    static void release();
};

} // namespace talvo
