#pragma once

#include "core/HttpTransport.h"
#include "core/NetworkHttpClient.h"
#include "offline/OfflineCacheStore.h"
#include "offline/ServerCircuitBreaker.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace talvo {

// How long a read or write may take, and how long a read with a saved answer waits for the network before the
// saved answer is served. Tests pass short values; the program uses these.
struct OfflineReadLimits
{
    std::chrono::milliseconds requestTimeout{8000};
    std::chrono::milliseconds fastFallbackBudget{900};
};

// The transport of the warehouse service: network first for cacheable reads with the saved answer as
// fallback, local refusals while the circuit is open, and cache invalidation after successful writes.
class OfflineReadClient : public QObject, public HttpTransport
{
    Q_OBJECT

public:
    // circuit: the process-wide breaker unless a test gives its own.
    OfflineReadClient(std::shared_ptr<OfflineCacheStore> store, ServerCircuitBreaker* circuit = nullptr,
                      OfflineReadLimits limits = {}, QObject* parent = nullptr);
    ~OfflineReadClient() override;
    // A client shared by its owner and the requests in flight; freed through the event loop, since the last
    // holder may let go inside a signal of one of its exchanges.
    static std::shared_ptr<OfflineReadClient> createShared(std::shared_ptr<OfflineCacheStore> store,
                                                           ServerCircuitBreaker* circuit = nullptr,
                                                           OfflineReadLimits limits = {});

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    OfflineCacheStore& store() { return *m_store; }
    const OfflineReadLimits& limits() const { return m_limits; }

private:
    QCoro::Task<HttpResponse> sendCacheableRead(HttpRequest request);
    QCoro::Task<HttpResponse> sendDirect(HttpRequest request);
    // Half-open with a saved answer: the server is probed with a copy of the read while the caller gets the
    // saved answer at once.
    ExchangeLimits readLimits() const;
    void startBackgroundRefresh(const HttpRequest& request, ServerCircuitBreaker::ProbeId probe);

    std::shared_ptr<OfflineCacheStore> m_store;
    ServerCircuitBreaker* m_circuit;
    OfflineReadLimits m_limits;
    NetworkHttpClient m_inner;
};

} // namespace talvo
