/*
 * Keeps the description as QString and as UTF-8 what() text.
 */
#include "JsonTypeError.h"

namespace talvo {

JsonTypeError::JsonTypeError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

} // namespace talvo
