// Arbitrary bytes as a record file of the offline cache, under the name of the record a read looks for: the
// read, the invalidation scan and the scope purge never crash and never serve anything but a valid record.

#include "core/Fnv1a.h"
#include "offline/OfflineCacheStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace talvo;

namespace {

const QString token = QStringLiteral("fuzz-token");
const QString url = QStringLiteral("https://api.example.test/api/v1/warehouse/orders?page=1");

QCoro::Task<std::optional<QString>> tokenOf()
{
    co_return std::optional<QString>(token);
}

QTemporaryDir* directory = nullptr;
OfflineCacheStore* store = nullptr;
QString recordPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    directory = new QTemporaryDir;
    store = new OfflineCacheStore(QStringLiteral("warehouse"), [] { return tokenOf(); }, Clock::system(),
                                  directory->path());
    const QString scope = scopeHash(QStringLiteral("warehouse|") + token);
    recordPath = directory->path() + QStringLiteral("/warehouse_") +
                 scopeHash(QStringLiteral("warehouse|") + scope + QLatin1Char('|') + url) + QStringLiteral(".json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto plant = [&] {
        QFile file(recordPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::abort();
        }
    };
    plant();
    QCoro::waitFor(store->invalidateAfterWrite(
        QStringLiteral("https://api.example.test/api/v1/warehouse/orders/5/confirm")));
    plant();
    QCoro::waitFor(store->purgeScope(QStringLiteral("another-token")));
    plant();
    const std::optional<CachedResponse> served = QCoro::waitFor(store->readEntry(url));
    // Whatever is served came from a record that names this scope and this URL.
    if (served && (!bytes.contains(url.toUtf8()) || !bytes.contains("schema_version"))) {
        std::abort();
    }
    QFile::remove(recordPath);
    return 0;
}
