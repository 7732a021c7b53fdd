#include "NetworkHttpClient.h"

#include "TlsSettings.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace talvo {

NetworkHttpClient::NetworkHttpClient(QObject* parent)
    : QObject(parent)
{
    m_manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpExchange* NetworkHttpClient::start(const HttpRequest& request, ExchangeLimits limits)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setMaximumRedirectsAllowed(5);
    // Qt would otherwise add its own Accept-Language and decompress; the service sees exactly our headers.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (const auto tls = TlsSettings::configuration()) {
        networkRequest.setSslConfiguration(*tls);
    }
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    QNetworkReply* reply = nullptr;
    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        reply = m_manager.get(networkRequest);
    } else if (method == "HEAD") {
        reply = m_manager.head(networkRequest);
    } else {
        reply = m_manager.sendCustomRequest(networkRequest, method, request.body);
    }
    return new HttpExchange(reply, request, limits, this);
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
