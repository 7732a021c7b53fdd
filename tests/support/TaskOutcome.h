#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>

namespace talvo::test {

// QCoro 0.8's waitFor never returns when the awaited task throws, so tests wait on a wrapper that
// catches and keeps the failure, then assert on the outcome outside any coroutine.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return !error; }
    // The failure as its exact type, or nullopt when the task succeeded or failed with another type.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

struct Done
{
};

template<typename T>
QCoro::Task<Outcome<T>> captureOutcome(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

inline QCoro::Task<Outcome<Done>> captureOutcome(QCoro::Task<void> task)
{
    Outcome<Done> outcome;
    try {
        co_await std::move(task);
        outcome.value = Done{};
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Runs the task to its end on a nested event loop and hands back its value or failure.
template<typename T>
auto runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureOutcome(std::move(task)));
}

} // namespace talvo::test
