/*
 * Constructs the transport exceptions; each keeps its URL, and TransportError also keeps the
 * message as a QString beside what().
 */
#include "TransportErrors.h"

namespace talvo {

TransportError::TransportError(const QString& message, const QUrl& url, Delivery delivery)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_url(url)
    , m_delivery(delivery)
{
}

TimeoutError::TimeoutError(const QUrl& url)
    : std::runtime_error("request timed out")
    , m_url(url)
{
}

} // namespace talvo
