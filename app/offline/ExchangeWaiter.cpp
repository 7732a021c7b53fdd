#include "ExchangeWaiter.h"

#include "core/SignalWait.h"

#include <memory>

namespace talvo {

void ExchangeWaiter::settle(Outcome outcome)
{
    if (m_settled) {
        return;
    }
    m_settled = true;
    m_outcome = outcome;
    m_timer.stop();
    emit settled();
}

QCoro::Task<ExchangeWaiter::Outcome> ExchangeWaiter::wait(QPointer<HttpExchange> exchange,
                                                          std::optional<std::chrono::milliseconds> limit)
{
    if (!exchange) {
        co_return Outcome::abandoned;
    }
    if (exchange->isFinished()) {
        co_return Outcome::finished;
    }
    // The waiting coroutine resumes inside the waiter's signal, so the waiter may only go later.
    std::unique_ptr<ExchangeWaiter, void (*)(ExchangeWaiter*)> waiter(new ExchangeWaiter,
                                                                      [](ExchangeWaiter* w) { w->deleteLater(); });
    ExchangeWaiter* const w = waiter.get();
    connect(exchange.data(), &HttpExchange::finished, w, [w] { w->settle(Outcome::finished); });
    // Resuming from inside the client's destructor would run the caller's code there; wait for the event loop.
    connect(exchange.data(), &QObject::destroyed, w, [w] {
        QMetaObject::invokeMethod(
            w, [w] { w->settle(Outcome::abandoned); }, Qt::QueuedConnection);
    });
    if (limit) {
        w->m_timer.setSingleShot(true);
        connect(&w->m_timer, &QTimer::timeout, w, [w] { w->settle(Outcome::timedOut); });
        w->m_timer.start(*limit);
    }
    co_await nextSignal(w, &ExchangeWaiter::settled);
    co_return w->m_outcome;
}

} // namespace talvo
