/*
 * Builds the exception's text from the key and the reason, and keeps both.
 */
#include "SecureStoreError.h"

namespace talvo {

SecureStoreError::SecureStoreError(const QString& key, const QString& reason)
    : std::runtime_error(QStringLiteral("secure store, key \"%1\": %2").arg(key, reason).toStdString()), m_key(key),
      m_reason(reason)
{
}

} // namespace talvo
