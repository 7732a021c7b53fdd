#pragma once

#include "HttpMessage.h"
#include "HttpResponseParser.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class QAbstractSocket;

namespace talvo {

class SocketProbe;

// Time limits of one exchange: either one bound over everything, or one until the answer begins
// and a further one for reading the body.
struct ExchangeLimits
{
    std::optional<std::chrono::milliseconds> total;
    std::optional<std::chrono::milliseconds> untilHeaders;
    std::optional<std::chrono::milliseconds> forBody;
    // A screen waits for the answer within a short budget: while requests wait for a connection, this one is
    // given one before those that can wait (background checks, the version query).
    bool firstInLine = false;
};

// One request in flight, on a kept-alive connection of the ConnectionPool (or a new one when none is idle).
// It runs on its own once started, so a caller may stop waiting for it and let it finish in the background;
// finished() fires exactly once.
//
// The request is written once and never again, GET included: a connection that ends before the answer is a
// TransportError, even when nothing of the answer arrived, because the service may have acted on the request
// already (a second confirmation of an order is refused) and a server that closes a connection it has read
// from cannot be told from one that closed it idle. Instead a connection is only reused while it is known to
// be open (ConnectionPool). Redirects within the same origin are followed, at most five; one to another
// origin, or one too many, is a TransportError, so the bearer token never reaches another host. A TransportError
// says whether anything was written before it (no connection at all, a refused header: nothing was).
//
// Nothing is written when a header name or value holds CR, LF or NUL. The answer is asked for without
// compression ("Accept-Encoding: identity"), and one in any other coding is refused, as is one without
// framing whose connection ended in a reset.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximumRedirects = 5;
    // The largest answer body accepted, 8 MiB: far above any page the service sends, far below what would
    // strain memory or the offline cache (50 MiB in all). A longer body ends the exchange as a TransportError
    // carrying unreadableBodyMessage, so it is never decoded nor saved.
    static constexpr qint64 maximumBodyBytes = 8 * 1024 * 1024;
    static inline const QString unreadableBodyMessage = QStringLiteral("تعذر قراءة استجابة الخادم.");

    // The first header whose name or value could end the header line early or cut it, when there is one.
    static std::optional<QByteArray> unsafeHeader(const HttpHeaders& headers);

    HttpExchange(HttpRequest request, ExchangeLimits limits, QObject* parent = nullptr);
    ~HttpExchange() override;

    bool isFinished() const { return m_finished; }
    // Completes when the exchange has ended: the answer, or the TransportError/TimeoutError it ended with.
    QCoro::Task<HttpResponse> result();
    // The outcome of a finished exchange, rethrowing its failure.
    HttpResponse takeResult() const;

signals:
    void finished();

private:
    void connectTo(const QUrl& url);
    void adopt(QAbstractSocket* socket);
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void onTimeout();
    void afterInput();
    void answerComplete();
    bool checkCodings();
    void failWith(const QString& message);
    void closeSocket();
    // Gives the connection back to the pool when the answer leaves it fit for another request, else closes it.
    void handBackSocket();
    bool requestWrittenWhole() const;
    void finish();
    QByteArray requestBytes() const;

    HttpRequest m_request;
    // What goes out now: the request, or the request a same-origin redirect asked for.
    QByteArray m_method;
    QUrl m_url;
    QByteArray m_body;
    int m_redirects = 0;
    ExchangeLimits m_limits;
    QTimer m_timer;
    QPointer<QAbstractSocket> m_socket;
    quint64 m_claim = 0;
    bool m_waitingForConnection = false;
    std::unique_ptr<HttpResponseParser> m_parser;
    std::unique_ptr<SocketProbe> m_endProbe;
    bool m_headersSeen = false;
    bool m_closeNotified = false; // the TLS peer ended the connection with close_notify
    // Some request (this one, or the one that a redirect answered) was handed to a connection: from then on a
    // failure may come after the service acted on it.
    bool m_written = false;
    bool m_finished = false;
    HttpResponse m_response;
    std::exception_ptr m_failure;
};

} // namespace talvo
