#pragma once

#include "HttpExchange.h"
#include "HttpTransport.h"

#include <QObject>

#include <memory>

namespace talvo {

// The plain HTTP transport: every request goes out exactly once (HttpExchange), on a kept-alive connection that
// all clients of the process share (ConnectionPool).
// Redirects are followed only within the same origin, so a bearer token never reaches another host. HTTPS
// peers are verified against the authorities of TlsSettings, and an answer body larger than
// HttpExchange::maximumBodyBytes is refused.
class NetworkHttpClient : public QObject, public HttpTransport
{
    Q_OBJECT

public:
    explicit NetworkHttpClient(QObject* parent = nullptr);
    // A client shared by its owner and the requests in flight. It is freed through the event loop: the last
    // holder may let go inside a signal of one of its exchanges.
    static std::shared_ptr<NetworkHttpClient> createShared();

    // Starts the exchange at once; the caller owns the returned object (it is parented to this client).
    HttpExchange* start(const HttpRequest& request, ExchangeLimits limits);
    // One exchange bounded by request.timeout when it is set.
    QCoro::Task<HttpResponse> send(HttpRequest request) override;
};

} // namespace talvo
