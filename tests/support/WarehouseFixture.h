#pragma once

#include "offline/OfflineCacheStore.h"
#include "offline/OfflineReadClient.h"
#include "offline/ServerCircuitBreaker.h"
#include "service/WarehouseService.h"
#include "support/Borrowed.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordedRequests.h"

#include <QTemporaryDir>

#include <memory>

namespace talvo::test {

inline QCoro::Task<std::optional<QString>> fixedWarehouseToken()
{
    co_return std::optional<QString>(QStringLiteral("tok-W"));
}

// A real warehouse service over a real offline-aware client and cache, talking to a loopback server, with a
// circuit breaker of its own so that one test's failures never refuse another test's requests.
struct WarehouseFixture
{
    explicit WarehouseFixture(TokenSource token = [] { return fixedWarehouseToken(); })
        : cache(std::make_shared<OfflineCacheStore>(QStringLiteral("warehouse"), token, Clock::system(),
                                                    directory.path())),
          client(cache, &circuit), service(server.url(QStringLiteral("/api/v1")).toString(), borrowed(client), token)
    {
    }

    // The requests of one method and path, in arrival order.
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const
    {
        return test::requestsTo(server, method, path);
    }

    QTemporaryDir directory;
    LoopbackHttpServer server;
    ServerCircuitBreaker circuit;
    std::shared_ptr<OfflineCacheStore> cache;
    OfflineReadClient client;
    WarehouseService service;
};

} // namespace talvo::test
