#include "OfflineReadClient.h"

#include "core/IsoTime.h"
#include "core/JsonLimits.h"
#include "core/TransportErrors.h"
#include "offline/ExchangeWaiter.h"
#include "offline/OfflineReadStatus.h"
#include "offline/OfflineRules.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtDebug>

#include <nlohmann/json.hpp>

#include <exception>

namespace talvo {

using namespace std::chrono;
using Outcome = ExchangeWaiter::Outcome;

namespace {

// Said when the request is not sent because the service counts as unreachable.
TransportError refusalFor(const HttpRequest& request)
{
    return TransportError(QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً."), request.url,
                          TransportError::Delivery::notSent);
}

// Said when the client went away while its exchange ran: the request may have gone out all the same.
TransportError abandonedFor(const HttpRequest& request)
{
    return TransportError(QStringLiteral("تعذر الوصول إلى الخادم مؤقتاً."), request.url,
                          TransportError::Delivery::maybeSent);
}

// The URL text exactly as it goes out; it names the record of the answer.
QString urlTextOf(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

// The access token the request went out with: its answer belongs to the scope of that session, and to no
// session that follows it.
QString scopeKeyOf(const HttpRequest& request)
{
    const QByteArray authorization = headerValue(request.headers, "authorization");
    return authorization.startsWith("Bearer ") ? QString::fromUtf8(authorization.mid(7)) : QString();
}

QString rulePathOf(const QUrl& url)
{
    return url.path().toLower();
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Every answer body of the service is empty (204) or a JSON object. A success with any other body (a proxy's
// HTML page, a body garbled on the way) must not replace a good saved answer: the saved one is served
// instead, and with none the caller gets the answer to judge for itself.
bool isReadableBody(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    return body.isEmpty() || (trimmed.startsWith('{') && jsonNestingWithin(trimmed) &&
           nlohmann::json::accept(trimmed.constBegin(), trimmed.constEnd()));
}

// A server that is overloaded or failing: the saved answer is better than its error.
bool isTransientFailure(int status)
{
    return status == 408 || status == 429 || status >= 500;
}

// The service says the resource is gone or forbidden, so its saved answer must not be served again.
bool isLastingClientError(int status)
{
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

void publish(quint64 era, OfflineReadMode mode, const QString& rulePath,
             std::optional<UtcTime> savedAt = std::nullopt)
{
    offlineReadStatus().setIn(era, OfflineReadStatus{mode, offline::sectionLabel(rulePath), savedAt});
}

HttpResponse serveFromCache(const CachedResponse& cached, const HttpRequest& request, const Clock& clock,
                            quint64 era)
{
    const QString rulePath = rulePathOf(request.url);
    const auto age = clock.now() - cached.savedAt;
    const OfflineReadMode mode =
        offline::freshnessWindow(rulePath) < age ? OfflineReadMode::cachedStale : OfflineReadMode::cachedFresh;
    publish(era, mode, rulePath, cached.savedAt);

    HttpResponse response;
    response.statusCode = cached.statusCode;
    response.body = cached.body;
    response.headers = cached.headers;
    response.headers.append(qMakePair(QByteArray("x-talvo-offline-cache"), QByteArray("hit")));
    response.headers.append(qMakePair(QByteArray("x-talvo-cache-saved-at"), formatIsoUtc(cached.savedAt).toUtf8()));
    response.reasonPhrase = "Talvo Offline Cache";
    response.request = request;
    return response;
}

// The end of a read exchange nobody waits for any more: it still tells the circuit whether the server
// answers, and keeps the cache in step with what the server said.
QCoro::Task<void> completeInBackground(QPointer<HttpExchange> exchange, std::shared_ptr<OfflineCacheStore> store,
                                       QPointer<ServerCircuitBreaker> circuit, QString url, QString scopeKey,
                                       ServerCircuitBreaker::ProbeId probe)
{
    try {
        const Outcome outcome = co_await ExchangeWaiter::wait(exchange, std::nullopt);
        if (outcome != Outcome::finished || !exchange) {
            if (circuit) {
                circuit->releaseProbe(probe);
            }
            co_return;
        }
        exchange->deleteLater();
        HttpResponse response;
        try {
            response = exchange->takeResult();
        } catch (...) {
            if (circuit) {
                circuit->recordFailure();
            }
            co_return;
        }
        if (circuit) {
            circuit->recordSuccess();
        }
        if (isSuccess(response.statusCode) && isReadableBody(response.body)) {
            co_await store->saveEntry(url, response.body, response.statusCode, response.headers, scopeKey);
        } else if (isLastingClientError(response.statusCode)) {
            co_await store->removeEntry(url, scopeKey);
        }
    } catch (const std::exception& e) {
        qWarning() << "offline read: background completion failed:" << e.what();
    } catch (...) {
        qWarning() << "offline read: background completion failed";
    }
}

} // namespace

OfflineReadClient::OfflineReadClient(std::shared_ptr<OfflineCacheStore> store, ServerCircuitBreaker* circuit,
                                     OfflineReadLimits limits, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_circuit(circuit ? circuit : &ServerCircuitBreaker::instance())
    , m_limits(limits)
{
}

OfflineReadClient::~OfflineReadClient() = default;

std::shared_ptr<OfflineReadClient> OfflineReadClient::createShared(std::shared_ptr<OfflineCacheStore> store,
                                                                   ServerCircuitBreaker* circuit,
                                                                   OfflineReadLimits limits)
{
    return std::shared_ptr<OfflineReadClient>(new OfflineReadClient(std::move(store), circuit, limits),
                                              [](OfflineReadClient* client) { client->deleteLater(); });
}

QCoro::Task<HttpResponse> OfflineReadClient::send(HttpRequest request)
{
    if (request.method.toUpper() == "GET" && offline::isCacheablePath(rulePathOf(request.url))) {
        co_return co_await sendCacheableRead(std::move(request));
    }
    co_return co_await sendDirect(std::move(request));
}

ExchangeLimits OfflineReadClient::readLimits() const
{
    ExchangeLimits limits;
    limits.untilHeaders = m_limits.requestTimeout;
    limits.forBody = m_limits.requestTimeout;
    // The screen falls back to its saved copy after the budget: its read must not queue behind background work.
    limits.firstInLine = true;
    return limits;
}

void OfflineReadClient::startBackgroundRefresh(const HttpRequest& request, ServerCircuitBreaker::ProbeId probe)
{
    HttpRequest fresh;
    fresh.method = "GET";
    fresh.url = request.url;
    fresh.headers = request.headers;
    QPointer<HttpExchange> exchange = m_inner.start(fresh, readLimits());
    completeInBackground(exchange, m_store, m_circuit, urlTextOf(request.url), scopeKeyOf(request), probe);
}

QCoro::Task<HttpResponse> OfflineReadClient::sendCacheableRead(HttpRequest request)
{
    // Everything used after a suspension is held here, so a client destroyed meanwhile is never touched.
    const QPointer<OfflineReadClient> self(this);
    const std::shared_ptr<OfflineCacheStore> store = m_store;
    const QPointer<ServerCircuitBreaker> circuit(m_circuit);
    const std::shared_ptr<Clock> clock = store->clock();
    const QString url = urlTextOf(request.url);
    const QString rulePath = rulePathOf(request.url);
    const quint64 era = offlineReadStatus().era();
    const ExchangeLimits exchangeLimits = readLimits();
    const milliseconds budget = m_limits.fastFallbackBudget;

    std::optional<CachedResponse> cached;
    if (!circuit->isClosed()) {
        cached = co_await store->readEntry(url);
        if (!circuit || !self) {
            throw refusalFor(request);
        }
    }
    ServerCircuitBreaker::ProbeId probe = 0;
    if (circuit->isHalfOpen() && (probe = circuit->tryBeginProbe())) {
        if (cached) {
            startBackgroundRefresh(request, probe);
            co_return serveFromCache(*cached, request, *clock, era);
        }
    } else if (circuit->isBlocked()) {
        if (cached) {
            co_return serveFromCache(*cached, request, *clock, era);
        }
        throw refusalFor(request);
    }

    QElapsedTimer stopwatch;
    stopwatch.start();
    cached = co_await store->readEntry(url);
    if (!circuit || !self) {
        if (circuit) {
            circuit->releaseProbe(probe);
        }
        throw refusalFor(request);
    }
    const QPointer<HttpExchange> exchange = m_inner.start(request, exchangeLimits);

    Outcome outcome = Outcome::finished;
    if (!cached) {
        outcome = co_await ExchangeWaiter::wait(exchange, std::nullopt);
    } else {
        const milliseconds remaining = budget - milliseconds(stopwatch.elapsed());
        if (remaining <= 0ms) {
            // The failure ends this request's probe; the exchange finishing later owns none.
            circuit->recordFailure();
            completeInBackground(exchange, store, circuit, url, scopeKeyOf(request), 0);
            co_return serveFromCache(*cached, request, *clock, era);
        }
        outcome = co_await ExchangeWaiter::wait(exchange, remaining);
    }
    if (!circuit) {
        throw abandonedFor(request);
    }
    if (outcome == Outcome::timedOut) {
        circuit->recordFailure();
        completeInBackground(exchange, store, circuit, url, scopeKeyOf(request), 0);
        co_return serveFromCache(*cached, request, *clock, era);
    }
    if (outcome == Outcome::abandoned || !exchange) {
        circuit->releaseProbe(probe);
        if (cached) {
            co_return serveFromCache(*cached, request, *clock, era);
        }
        throw abandonedFor(request);
    }

    exchange->deleteLater();
    HttpResponse response;
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        response = exchange->takeResult();
    } catch (const TimeoutError&) {
        failure = std::current_exception();
        timedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        circuit->recordFailure();
        if (!cached && !timedOut) {
            cached = co_await store->readEntry(url);
        }
        if (cached) {
            co_return serveFromCache(*cached, request, *clock, era);
        }
        publish(era, OfflineReadMode::unavailable, rulePath);
        std::rethrow_exception(failure);
    }

    circuit->recordSuccess();
    const int status = response.statusCode;
    const bool readable = !isSuccess(status) || isReadableBody(response.body);
    if (isSuccess(status) && readable) {
        try {
            co_await store->saveEntry(url, response.body, status, response.headers, scopeKeyOf(request));
        } catch (...) {
        }
    } else if (isTransientFailure(status) || !readable) {
        if (!cached) {
            cached = co_await store->readEntry(url);
        }
        if (cached) {
            co_return serveFromCache(*cached, request, *clock, era);
        }
    } else if (isLastingClientError(status)) {
        try {
            co_await store->removeEntry(url, scopeKeyOf(request));
        } catch (...) {
        }
    }
    publish(era, OfflineReadMode::online, rulePath);
    co_return response;
}

QCoro::Task<HttpResponse> OfflineReadClient::sendDirect(HttpRequest request)
{
    const QPointer<OfflineReadClient> self(this);
    const std::shared_ptr<OfflineCacheStore> store = m_store;
    const QPointer<ServerCircuitBreaker> circuit(m_circuit);

    ServerCircuitBreaker::ProbeId probe = 0;
    if (circuit->isHalfOpen()) {
        probe = circuit->tryBeginProbe();
    } else if (circuit->isBlocked()) {
        throw refusalFor(request);
    }
    ExchangeLimits limits;
    limits.total = m_limits.requestTimeout;
    const QPointer<HttpExchange> exchange = m_inner.start(request, limits);
    const Outcome outcome = co_await ExchangeWaiter::wait(exchange, std::nullopt);
    if (!circuit) {
        throw abandonedFor(request);
    }
    if (outcome != Outcome::finished || !exchange) {
        circuit->releaseProbe(probe);
        throw abandonedFor(request);
    }
    exchange->deleteLater();
    HttpResponse response;
    try {
        response = exchange->takeResult();
    } catch (...) {
        circuit->recordFailure();
        throw;
    }
    circuit->recordSuccess();
    if (offline::isWriteMethod(request.method) && isSuccess(response.statusCode)) {
        try {
            co_await store->invalidateAfterWrite(urlTextOf(request.url), scopeKeyOf(request));
        } catch (...) {
        }
    }
    co_return response;
}

} // namespace talvo
