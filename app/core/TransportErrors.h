#pragma once

#include <QString>
#include <QUrl>

#include <stdexcept>

namespace talvo {

// A request that got no HTTP answer: connection refused, host not found, reset, a body cut short,
// or a local refusal while the service counts as unreachable.
class TransportError : public std::runtime_error
{
public:
    // Whether any of the request went out before the failure. Once it has, the service may have acted on it
    // although no answer came, so a write that ended so must not be offered again as if nothing happened.
    enum class Delivery { notSent, maybeSent };

    // Unless told otherwise the request counts as possibly sent: only the code that knows nothing went out
    // says notSent.
    TransportError(const QString& message, const QUrl& url, Delivery delivery = Delivery::maybeSent);
    QString message() const { return m_message; }
    QUrl url() const { return m_url; }
    Delivery delivery() const { return m_delivery; }
    bool mayHaveBeenSent() const { return m_delivery == Delivery::maybeSent; }

private:
    QString m_message;
    QUrl m_url;
    Delivery m_delivery;
};

// A request whose answer did not come within its time limit; it may have reached the service.
class TimeoutError : public std::runtime_error
{
public:
    explicit TimeoutError(const QUrl& url);
    QUrl url() const { return m_url; }

private:
    QUrl m_url;
};

} // namespace talvo
