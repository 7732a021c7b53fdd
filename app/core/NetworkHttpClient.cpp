/*
 * Creates exchanges parented to this client and turns one into an awaitable request. send copies
 * the request's timeout into the exchange's total limit, awaits its result and defers the
 * exchange's deletion to the event loop.
 */
#include "NetworkHttpClient.h"

#include <memory>

namespace talvo {

NetworkHttpClient::NetworkHttpClient(QObject* parent)
    : QObject(parent)
{
}

std::shared_ptr<NetworkHttpClient> NetworkHttpClient::createShared()
{
    return std::shared_ptr<NetworkHttpClient>(new NetworkHttpClient, [](NetworkHttpClient* client) {
        // deleteLater rather than delete, because the last reference may be dropped while one of
        // this client's exchanges is still emitting.
        client->deleteLater();
    });
}

HttpExchange* NetworkHttpClient::start(const HttpRequest& request, ExchangeLimits limits)
{
    return new HttpExchange(request, limits, this);
}

QCoro::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request)
{
    ExchangeLimits limits;
    limits.total = request.timeout;
    // The awaiting coroutine resumes inside the exchange's finished signal, so the exchange may only go later.
    std::unique_ptr<HttpExchange, void (*)(HttpExchange*)> exchange(start(request, limits),
                                                                     [](HttpExchange* e) { e->deleteLater(); });
    co_return co_await exchange->result();
}

} // namespace talvo
