#pragma once

#include "HttpMessage.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>

class QNetworkReply;

namespace talvo {

// Time limits of one exchange: either one bound over everything, or one until the answer begins
// and a further one for reading the body.
struct ExchangeLimits
{
    std::optional<std::chrono::milliseconds> total;
    std::optional<std::chrono::milliseconds> untilHeaders;
    std::optional<std::chrono::milliseconds> forBody;
};

// One request in flight. It runs on its own once started, so a caller may stop waiting for it
// and let it finish in the background; finished() fires exactly once.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    // The largest answer body accepted, 8 MiB: far above any page the service sends, far below what would
    // strain memory or the offline cache (50 MiB in all). A longer body ends the exchange as a TransportError
    // carrying unreadableBodyMessage, so it is never decoded nor saved.
    static constexpr qint64 maximumBodyBytes = 8 * 1024 * 1024;
    static inline const QString unreadableBodyMessage = QStringLiteral("تعذر قراءة استجابة الخادم.");

    HttpExchange(QNetworkReply* reply, HttpRequest request, ExchangeLimits limits, QObject* parent = nullptr);
    ~HttpExchange() override;

    bool isFinished() const { return m_finished; }
    // Completes when the exchange has ended: the answer, or the TransportError/TimeoutError it ended with.
    QCoro::Task<HttpResponse> result();
    // The outcome of a finished exchange, rethrowing its failure.
    HttpResponse takeResult() const;

signals:
    void finished();

private:
    void onHeadersArrived();
    void onReplyFinished();
    void onTimeout();
    void onDownloadProgress(qint64 received, qint64 total);
    void finish();

    QPointer<QNetworkReply> m_reply;
    HttpRequest m_request;
    ExchangeLimits m_limits;
    QTimer m_timer;
    bool m_headersSeen = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_finished = false;
    HttpResponse m_response;
    std::exception_ptr m_failure;
};

} // namespace talvo
