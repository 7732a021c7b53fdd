#pragma once

#include "platform/SecureStore.h"

namespace talvo {

// The secure store on the operating system's credential facility through QtKeychain: the Secret Service
// (GNOME Keyring, KWallet) on Linux, DPAPI-protected entries on Windows (see WINDOWS.md). Its plain-text
// fallback is always off: with no facility available every operation fails instead.
class KeychainSecureStore : public SecureStore
{
public:
    static inline const QString serviceName = QStringLiteral("talvo_pharma_warehouse");

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};

} // namespace talvo
