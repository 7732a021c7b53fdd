#pragma once

#include "core/HttpTransport.h"
#include "core/NetworkHttpClient.h"
#include "offline/OfflineCacheStore.h"
#include "offline/ServerCircuitBreaker.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace talvo {

// The transport of the warehouse service: network first for cacheable reads with the saved answer as
// fallback, local refusals while the circuit is open, and cache invalidation after successful writes.
class OfflineReadClient : public QObject, public HttpTransport
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds requestTimeout{8000};
    static constexpr std::chrono::milliseconds fastFallbackBudget{900};

    // circuit: the process-wide breaker unless a test gives its own.
    OfflineReadClient(std::shared_ptr<OfflineCacheStore> store, ServerCircuitBreaker* circuit = nullptr,
                      QObject* parent = nullptr);
    ~OfflineReadClient() override;
    // A client shared by its owner and the requests in flight; freed through the event loop, since the last
    // holder may let go inside a signal of one of its exchanges.
    static std::shared_ptr<OfflineReadClient> createShared(std::shared_ptr<OfflineCacheStore> store,
                                                           ServerCircuitBreaker* circuit = nullptr);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    OfflineCacheStore& store() { return *m_store; }

private:
    QCoro::Task<HttpResponse> sendCacheableRead(HttpRequest request);
    QCoro::Task<HttpResponse> sendDirect(HttpRequest request);
    // Half-open with a saved answer: the server is probed with a copy of the read while the caller gets the
    // saved answer at once.
    void startBackgroundRefresh(const HttpRequest& request, ServerCircuitBreaker::ProbeId probe);

    std::shared_ptr<OfflineCacheStore> m_store;
    ServerCircuitBreaker* m_circuit;
    NetworkHttpClient m_inner;
};

} // namespace talvo
