#pragma once

#include "core/HttpExchange.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

namespace talvo {

// Waits for an exchange with an optional limit, and also wakes up when the exchange is destroyed with its
// client, so no waiting coroutine is left behind when the owner of the client goes away.
class ExchangeWaiter : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { finished, timedOut, abandoned };

    static QCoro::Task<Outcome> wait(QPointer<HttpExchange> exchange, std::optional<std::chrono::milliseconds> limit);

signals:
    void settled();

private:
    ExchangeWaiter() = default;
    void settle(Outcome outcome);

    Outcome m_outcome = Outcome::finished;
    bool m_settled = false;
    QTimer m_timer;
};

} // namespace talvo
