// Arbitrary bytes as the offline session snapshot in the secure store: reading it never crashes, and a
// session comes back only for the token it names.

#include "core/IsoTime.h"
#include "platform/SecureStore.h"
#include "session/SessionStore.h"

#include <QCoreApplication>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace talvo;

namespace {

// Secure store held in a QHash; each run builds a fresh one, so no input can see what an earlier
// input stored.
class MemorySecureStore : public SecureStore
{
public:
    QHash<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.constFind(key);
        // An absent key reads as nullopt, the same as a key that was never written.
        co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
};

// Purge callback for the SessionStore: it finishes at once without touching any store.
QCoro::Task<void> noPurge(QString)
{
    co_return;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, so the one application lives for the whole process while the target function runs
    // once per input.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto secure = std::make_shared<MemorySecureStore>();
    // The input bytes become the snapshot text; QString::fromUtf8 replaces invalid sequences
    // rather than failing, so every input reaches the reader.
    secure->values.insert(SessionStore::snapshotKey,
                          QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The snapshot is saved one day before the clock's time on the next line, so every input is
    // read at the same age.
    secure->values.insert(SessionStore::snapshotSavedAtKey, QStringLiteral("2030-01-01T00:00:00.000Z"));
    auto clock = std::make_shared<ManualClock>(*parseIsoTime(QStringLiteral("2030-01-02T00:00:00.000Z")));
    SessionStore store(secure, clock, [](QString token) { return noPurge(std::move(token)); });
    const QString token = QStringLiteral("fuzz-token");
    const std::optional<UserSession> session = QCoro::waitFor(store.readSnapshotSession(token));
    // Any session returned must carry the token the read asked for; a mismatch aborts so the
    // fuzzer reports the input.
    if (session && session->token != token) {
        std::abort();
    }
    if (session) {
        (void)SessionStore::accessContextKey(*session);
    }
    return 0;
}
