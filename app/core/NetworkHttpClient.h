#pragma once

#include "HttpExchange.h"
#include "HttpTransport.h"

#include <QNetworkAccessManager>
#include <QObject>

namespace talvo {

// The plain HTTP transport. Redirects are followed only within the same origin, so a bearer token never
// reaches another host. HTTPS peers are verified against the authorities of TlsSettings, and an answer body
// larger than HttpExchange::maximumBodyBytes is refused.
class NetworkHttpClient : public QObject, public HttpTransport
{
    Q_OBJECT

public:
    explicit NetworkHttpClient(QObject* parent = nullptr);

    // Starts the exchange at once; the caller owns the returned object (it is parented to this client).
    HttpExchange* start(const HttpRequest& request, ExchangeLimits limits);
    // One exchange bounded by request.timeout when it is set.
    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    QNetworkAccessManager m_manager;
};

} // namespace talvo
