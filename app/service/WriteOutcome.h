#pragma once

#include "service/FailureText.h"

#include <QDebug>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace talvo {

// Whether a write that ended in this failure may have been carried out by the service all the same, so that
// offering to send it again could record it twice. Only the service's own refusal (an answer that is not a
// success) and a request that never went out (no connection, the offline layer refusing while the service
// counts as unreachable, no token to send) are known to have written nothing. A time-out, a connection lost
// after the request went out, a success whose answer cannot be read, and any failure of an unknown kind may
// have written.
bool mayHaveWritten(const std::exception_ptr& failure);

// How a write ended for a form that keeps what was typed: done, refused with a text to show beside the values
// (they can be sent again), or unknown (it may have been carried out; sending it again could record it twice).
struct WriteEnd
{
    bool unknown = false;
    std::optional<QString> refusal;
};

// Awaits the write and sorts its failure, logging it under `what`.
template<typename T>
QCoro::Task<WriteEnd> settleWrite(QCoro::Task<T> write, const char* what)
{
    WriteEnd end;
    try {
        co_await std::move(write);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString text = failureText(error);
        qWarning() << what << "failed:" << text;
        if (mayHaveWritten(error)) {
            end.unknown = true;
        } else {
            end.refusal = text;
        }
    }
    co_return end;
}

} // namespace talvo
