// Arbitrary bytes as a record file of the offline cache, under the name of the record a read looks for: the
// read, the invalidation scan and the scope purge never crash and never serve anything but a valid record.

#include "offline/OfflineCacheStore.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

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

void plant(const QByteArray& bytes)
{
    if (!test::writeRaw(recordPath, bytes)) {
        std::abort();
    }
}

// The record names this scope and this URL, however its JSON text spells them ("\/" for "/", say).
bool namesThisRequest(const QByteArray& bytes)
{
    const auto record = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return record.is_object() && record.value("request_url", nlohmann::json()) == url.toStdString() &&
           record.value("scope_hash", nlohmann::json()) == test::scopeHashOfToken(token).toStdString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    directory = new QTemporaryDir;
    store = new OfflineCacheStore(QStringLiteral("warehouse"), [] { return tokenOf(); }, Clock::system(),
                                  directory->path());
    recordPath = test::recordPathOf(directory->path(), token, url);
    // A record the store wrote itself must be read back from that name, or every run would prove nothing.
    QCoro::waitFor(store->saveEntry(url, R"({"data":[]})", 200, {}));
    if (!QFile::exists(recordPath) || !QCoro::waitFor(store->readEntry(url))) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    plant(bytes);
    QCoro::waitFor(store->invalidateAfterWrite(
        QStringLiteral("https://api.example.test/api/v1/warehouse/orders/5/confirm")));
    plant(bytes);
    QCoro::waitFor(store->purgeScope(QStringLiteral("another-token")));
    plant(bytes);
    const std::optional<CachedResponse> served = QCoro::waitFor(store->readEntry(url));
    // Whatever is served came from a record that names this scope and this URL.
    if (served && !namesThisRequest(bytes)) {
        std::abort();
    }
    QFile::remove(recordPath);
    return 0;
}
