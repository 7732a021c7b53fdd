#pragma once

#include <QString>

#include <stdexcept>

namespace talvo {

// A secure store operation that did not happen: the store is locked, unreachable or refused the value.
// The message names the key and the store's reason, never the value.
class SecureStoreError : public std::runtime_error
{
public:
    SecureStoreError(const QString& key, const QString& reason);
    QString key() const { return m_key; }
    QString reason() const { return m_reason; }

private:
    QString m_key;
    QString m_reason;
};

} // namespace talvo
