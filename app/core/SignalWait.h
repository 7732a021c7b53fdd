#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace talvo {

namespace signalwait {

template<typename Signal>
struct Arguments;

template<typename Result, typename Object, typename... Args>
struct Arguments<Result (Object::*)(Args...)>
{
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};

template<typename Result, typename Object, typename Arg>
struct Arguments<Result (Object::*)(Arg)>
{
    using type = std::remove_cvref_t<Arg>;
};

// Shared by the awaiting coroutine and every slot and event that may still wake it. A queued signal can be
// emitted several times before the event loop delivers the first; every delivery after the first finds the
// wait finished and does nothing, and it finds the state alive because each pending delivery owns a reference.
template<typename Value>
struct State
{
    std::coroutine_handle<> waiting;
    std::optional<Value> value;
    bool finished = false;
    QMetaObject::Connection signalConnection;
    QTimer* timer = nullptr;

    void finish(std::optional<Value> result)
    {
        if (finished) {
            return;
        }
        end();
        value = std::move(result);
        if (const std::coroutine_handle<> next = std::exchange(waiting, {})) {
            next.resume();
        }
    }

    void end()
    {
        finished = true;
        QObject::disconnect(signalConnection);
        if (timer) {
            // This may run inside the timer's own time-out signal.
            timer->stop();
            std::exchange(timer, nullptr)->deleteLater();
        }
    }
};

// Copies share one state, so the awaiter may be copied or moved by the coroutine machinery.
template<typename Object, typename Signal>
class Awaiter
{
public:
    using Value = typename Arguments<Signal>::type;

    Awaiter(Object* sender, Signal signal, std::optional<std::chrono::milliseconds> limit)
        : m_sender(sender), m_signal(signal), m_limit(limit), m_state(std::make_shared<State<Value>>())
    {
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        // Queued, so the waiting coroutine never runs inside the sender's emit. Deliveries are addressed to the
        // sender and go with it: a coroutine of the sender's own that awaits its signal never resumes after
        // the sender is gone.
        m_state->signalConnection = QObject::connect(
            m_sender.data(), m_signal, m_sender.data(),
            [state = m_state](auto&&... args) { state->finish(Value(std::forward<decltype(args)>(args)...)); },
            Qt::QueuedConnection);
        if (m_limit) {
            m_state->timer = new QTimer;
            m_state->timer->setSingleShot(true);
            QObject::connect(m_state->timer, &QTimer::timeout, [state = m_state] { state->finish(std::nullopt); });
            m_state->timer->start(*m_limit);
        }
    }

    std::optional<Value> await_resume()
    {
        m_state->end();
        return std::move(m_state->value);
    }

private:
    QPointer<Object> m_sender;
    Signal m_signal;
    std::optional<std::chrono::milliseconds> m_limit;
    std::shared_ptr<State<Value>> m_state;
};

} // namespace signalwait

// The next emission of a signal, delivered through the event loop: its arguments (one argument as itself,
// several or none as a tuple), or nothing when the limit passes first. Unlike QCoro's signal awaiter, a signal
// emitted again before the first delivery never resumes the coroutine a second time, after it may have ended.
// When the sender is destroyed first, emissions not yet delivered, those of its destructor included, go with
// it: the limit then ends the wait, and without one the coroutine stays waiting, as with QCoro.
template<typename Object, typename Signal>
QCoro::Task<std::optional<typename signalwait::Arguments<Signal>::type>>
nextSignal(Object* sender, Signal signal, std::chrono::milliseconds limit)
{
    signalwait::Awaiter<Object, Signal> awaiter(sender, signal, limit);
    std::optional<typename signalwait::Arguments<Signal>::type> value = co_await awaiter;
    co_return value;
}

template<typename Object, typename Signal>
QCoro::Task<typename signalwait::Arguments<Signal>::type> nextSignal(Object* sender, Signal signal)
{
    signalwait::Awaiter<Object, Signal> awaiter(sender, signal, std::nullopt);
    std::optional<typename signalwait::Arguments<Signal>::type> value = co_await awaiter;
    // Empty only when the sender was already gone.
    co_return value ? std::move(*value) : typename signalwait::Arguments<Signal>::type{};
}

} // namespace talvo
