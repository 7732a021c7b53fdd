/*
 * Keeps the message twice, as the std::runtime_error text in UTF-8 and as the QString returned by
 * message(), beside the HTTP status.
 */
#include "LocationServiceError.h"

namespace talvo {

LocationServiceError::LocationServiceError(const QString& message, int status)
    : std::runtime_error(message.toStdString()), m_message(message), m_status(status)
{
}

} // namespace talvo
