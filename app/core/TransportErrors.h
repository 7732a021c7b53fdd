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
    TransportError(const QString& message, const QUrl& url);
    QString message() const { return m_message; }
    QUrl url() const { return m_url; }

private:
    QString m_message;
    QUrl m_url;
};

// A request whose answer did not come within its time limit.
class TimeoutError : public std::runtime_error
{
public:
    explicit TimeoutError(const QUrl& url);
    QUrl url() const { return m_url; }

private:
    QUrl m_url;
};

} // namespace talvo
