#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvo {

// The platform's encrypted per-user key-value store of short texts (the session token, the session snapshot,
// the verified-location record). Every operation fails with SecureStoreError; nothing is ever kept in plain
// text as a fallback. Values of at least 64 KiB must work.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // Nothing when no value is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace talvo
