#include "HttpExchange.h"

#include "TransportErrors.h"

#include <QCoroSignal>
#include <QNetworkReply>

namespace talvo {

namespace {
// Errors below 200 are network and proxy failures, 300 to 399 protocol failures: no usable HTTP answer.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code > 0 && code < 200) || (code >= 300 && code < 400);
}
} // namespace

HttpExchange::HttpExchange(QNetworkReply* reply, HttpRequest request, ExchangeLimits limits, QObject* parent)
    : QObject(parent)
    , m_reply(reply)
    , m_request(std::move(request))
    , m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpExchange::onTimeout);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onHeadersArrived);
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::onReplyFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpExchange::onDownloadProgress);
    if (m_limits.total) {
        m_timer.start(*m_limits.total);
    } else if (m_limits.untilHeaders) {
        m_timer.start(*m_limits.untilHeaders);
    }
}

HttpExchange::~HttpExchange()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpExchange::onHeadersArrived()
{
    if (m_headersSeen || m_limits.total) {
        return;
    }
    m_headersSeen = true;
    if (m_limits.forBody) {
        m_timer.start(*m_limits.forBody);
    } else {
        m_timer.stop();
    }
}

void HttpExchange::onDownloadProgress(qint64 received, qint64 total)
{
    // total is the announced Content-Length (-1 when unknown): a body announced too long is refused at once.
    if (m_finished || !m_reply || (received <= maximumBodyBytes && total <= maximumBodyBytes)) {
        return;
    }
    m_tooLarge = true;
    m_reply->abort(); // emits finished synchronously
}

void HttpExchange::onTimeout()
{
    if (m_finished || !m_reply) {
        return;
    }
    m_timedOut = true;
    m_reply->abort(); // emits finished synchronously
}

void HttpExchange::onReplyFinished()
{
    if (m_finished || !m_reply) {
        return;
    }
    m_timer.stop();
    QNetworkReply* reply = m_reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_timedOut) {
        m_failure = std::make_exception_ptr(TimeoutError(m_request.url));
    } else if (m_tooLarge) {
        m_failure = std::make_exception_ptr(TransportError(unreadableBodyMessage, m_request.url));
    } else if (!status.isValid() ||
               // Qt files a 400 answer under this protocol error, yet the service did answer, with a message.
               (isTransportFailure(reply->error()) && reply->error() != QNetworkReply::ProtocolInvalidOperationError)) {
        m_failure = std::make_exception_ptr(TransportError(reply->errorString(), m_request.url));
    } else {
        m_response.statusCode = status.toInt();
        m_response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        m_response.headers = reply->rawHeaderPairs();
        m_response.body = reply->readAll();
        m_response.isRedirect = m_response.statusCode >= 300 && m_response.statusCode < 400 &&
                                reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
        m_response.persistentConnection =
            headerValue(m_response.headers, "connection").compare("close", Qt::CaseInsensitive) != 0;
        m_response.request = m_request;
    }
    finish();
}

void HttpExchange::finish()
{
    m_finished = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit finished();
}

HttpResponse HttpExchange::takeResult() const
{
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return m_response;
}

QCoro::Task<HttpResponse> HttpExchange::result()
{
    if (!m_finished) {
        co_await qCoro(this, &HttpExchange::finished);
    }
    co_return takeResult();
}

} // namespace talvo
