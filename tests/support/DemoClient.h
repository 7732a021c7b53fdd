#pragma once

#include "DemoService.h"
#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace talvo::test {

inline QCoro::Task<std::optional<QString>> storedToken(QString token)
{
    co_return std::optional<QString>(token);
}

// A warehouse service of the test's own over the real client stack (cache, circuit, offline reads), signed in to
// the demo service as its manager.
struct DemoClient
{
    explicit DemoClient(const demo::test::DemoService& demo)
        : token(QString::fromStdString(
              demo.signIn(demo::test::DemoService::kManagerPhone, demo::test::DemoService::kManagerPassword))),
          tokenSource([t = token] { return storedToken(t); }),
          cache(std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), tokenSource, Clock::system(),
                                                    directory.path())),
          service(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(demo.apiPort()),
                  OfflineReadClient::createShared(cache, &circuit), tokenSource)
    {
    }

    QString token;
    TokenSource tokenSource;
    QTemporaryDir directory;
    ServerCircuitBreaker circuit;
    std::shared_ptr<OfflineCacheStore> cache;
    WarehouseService service;
};

} // namespace talvo::test
