#pragma once

#include "core/HttpMessage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace talvo::test {

// What the server does with a request that matches a script.
struct ScriptedAnswer
{
    enum class Kind { Answer, CloseWithoutAnswer, NeverAnswer, Raw };
    // How a Raw answer ends: the connection stays open, is closed in order, or is reset.
    enum class End { keepOpen, close, reset };

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray reason; // empty: the standard phrase of the status
    HttpHeaders headers; // with "Transfer-Encoding: chunked" the body goes in chunks, without a Content-Length
    QByteArray body;
    int delayBeforeHeadersMs = 0;
    int delayInsideBodyMs = 0; // the first half of the body, then this pause, then the rest
    End rawEnd = End::keepOpen; // Raw: body is written as it is, status line and headers included

    static ScriptedAnswer raw(const QByteArray& bytes, End end);

    static ScriptedAnswer json(int status, const QByteArray& body);
    static ScriptedAnswer closeWithoutAnswer();
    static ScriptedAnswer neverAnswer();
};

struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    HttpHeaders headers;
    QByteArray body;

    QByteArray path() const;
    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

// A scriptable HTTP/1.1 server on 127.0.0.1 that runs on the test's own event loop and records every request.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // http://127.0.0.1:PORT followed by the path (which may carry a query).
    QUrl url(const QString& pathAndQuery = {}) const;

    // Answers every request of this method and path (query ignored; "*" matches any) until replaced.
    void route(const QByteArray& method, const QByteArray& path, const ScriptedAnswer& answer);
    // Answers the next matching request once; one-shot answers are used before routes, oldest first.
    void enqueue(const QByteArray& method, const QByteArray& path, const ScriptedAnswer& answer);
    void clearScripts();

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // Answers due but not yet wholly written (delayed ones); held requests are never due.
    int pendingAnswers() const { return m_pending; }
    // Waits until every answer due so far is written and handed to the system, then runs this event loop for
    // clientSettleMs so that a client in this process takes it in: the wait before checking that a late answer
    // changed nothing. False when an answer is still due after timeoutMs.
    static constexpr int clientSettleMs = 50;
    bool waitForAnswers(int timeoutMs = 10000);
    int requestCount() const { return m_requests.size(); }
    // Connections accepted since the server started.
    int connectionCount() const { return m_connections; }
    void clearRequests() { m_requests.clear(); }
    // Closes every open connection, answered or not.
    void dropConnections();

signals:
    void requestReceived(const RecordedRequest& request);
    // The server is done with request: its scripted answer wholly written, its connection closed as scripted,
    // or the connection gone before a delayed answer was due. Held requests never end this way. What the client
    // makes of the answer comes after: wait for this, then for the client's own event.
    void answered(const RecordedRequest& request);

private:
    struct Script
    {
        QByteArray method;
        QByteArray path;
        ScriptedAnswer answer;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const RecordedRequest& request);
    ScriptedAnswer answerFor(const RecordedRequest& request);
    void writeAnswer(QPointer<QTcpSocket> socket, const ScriptedAnswer& answer, const RecordedRequest& request);
    void finishAnswer(const RecordedRequest& request);
    void endConnection(QTcpSocket* socket, ScriptedAnswer::End end);

    QTcpServer m_server;
    QList<Script> m_routes;
    QList<Script> m_queue;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_pending = 0;
    int m_connections = 0;
};

} // namespace talvo::test
