#pragma once

#include "platform/SecureStore.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace talvo {

// The secure store on the operating system's credential facility through QtKeychain: the Secret Service
// (GNOME Keyring, KWallet) on Linux, DPAPI-protected entries on Windows (see WINDOWS.md). Its plain-text
// fallback is always off: with no facility available every operation fails instead.
//
// The keychain's jobs run on a thread of their own, in the order they were asked for, and complete on the
// caller's thread; a read of a key that is still in flight, with no write or removal of that key asked since it
// started through any store of the process, is joined instead of asked again. Operations of every store are
// called from one thread. Jobs still running when the application object is destroyed get two seconds to end.
class KeychainSecureStore : public SecureStore
{
public:
    static inline const QString serviceName = QStringLiteral("talvo_pharma_warehouse");

    // What a keychain job ended with; text is the value a read found.
    struct JobOutcome
    {
        int error = 0;
        QString errorString;
        QString text;
    };

    // Starts reading the keys now, one job after the other on the keychain thread, without waiting for them: the
    // first read of each key through any store takes that answer (when it comes within keptFor of this call, and
    // no write or removal of the key was asked since) instead of asking the keychain again. A failure is not taken:
    // that read asks the keychain itself. An answer nobody took within keptFor is dropped. The start-up chain reads
    // its keys one after another; asked ahead, their round trips overlap with building the window.
    static void readAhead(const QStringList& keys, std::chrono::milliseconds keptFor = std::chrono::seconds(30));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};

} // namespace talvo
