/*
 * Keeps the message as QString and as UTF-8 what() text.
 */
#include "ApiException.h"

namespace talvo {

ApiException::ApiException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

} // namespace talvo
