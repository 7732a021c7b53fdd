#pragma once

#include "core/HttpMessage.h"
#include "core/HttpTransport.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvo {

using nlohmann::ordered_json;

// Yields the stored access token; called anew for every request so that no copy of the token stays in memory.
using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;
// Query parameters in the order the operation gives them.
using QueryItems = QList<QPair<QString, QString>>;

// The one way requests reach the service: builds the authenticated request, sends it through the given
// transport, and turns a failed answer into ApiException (or, for the strict location service,
// LocationServiceError). Transport failures and time-outs pass through unchanged. Keeps no state between
// requests and never retries.
class ApiClient
{
public:
    enum class Decoding { lenient, strict };

    static inline const QString sessionExpiredMessage = QStringLiteral("انتهت جلسة الدخول. سجّل الدخول من جديد.");
    static inline const QString unreadableAnswerMessage = QStringLiteral("تعذر قراءة استجابة الخادم.");
    static inline const QString strictFallbackMessage = QStringLiteral("تعذر تنفيذ العملية.");

    // Every request holds the transport until its answer, so a client (or its owner) destroyed while the token
    // is read never leaves a request without one; timeout bounds the whole exchange of each request (none: the
    // transport applies its own limits).
    ApiClient(QString baseUrl, std::shared_ptr<HttpTransport> transport, TokenSource tokenSource, QString fallbackText,
              std::optional<std::chrono::milliseconds> timeout, Decoding decoding = Decoding::lenient);

    const QString& baseUrl() const { return m_baseUrl; }
    const QString& fallbackText() const { return m_fallbackText; }
    std::optional<std::chrono::milliseconds> timeout() const { return m_timeout; }
    Decoding decoding() const { return m_decoding; }

    // {base} + path; non-empty query items replace the query, encoded as an HTML form does.
    QUrl buildUrl(const QString& path, const QueryItems& query = {}) const;
    // prefix + id in decimal + suffix, for identifiers inside a path: idPath("/warehouse/orders/", 7, "/confirm").
    static QString idPath(const QString& prefix, qint64 id, const QString& suffix = {});
    // As an HTML form encodes: UTF-8 percent-encoded, alphanumerics and "*-._~" kept, a space as "+".
    static QByteArray formEncode(const QueryItems& query);

    // Accept, Authorization and, when a JSON body follows, Content-Type. Without a usable token the
    // session-expired failure is raised and nothing may be sent.
    QCoro::Task<HttpHeaders> authHeaders(bool withBody) const;

    // A judged answer and the headers it came with (the offline client marks a copy it saved there).
    struct Answer
    {
        ordered_json body;
        HttpHeaders headers;
    };

    // An explicit timeout replaces the client's one for this request only (some endpoints have their own).
    QCoro::Task<ordered_json> get(QString path, QueryItems query = {},
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // As get, keeping the answer's headers.
    QCoro::Task<Answer> getAnswer(QString path, QueryItems query = {});
    QCoro::Task<ordered_json> post(QString path, ordered_json body = ordered_json::object(),
                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<ordered_json> put(QString path, ordered_json body = ordered_json::object(),
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<ordered_json> patch(QString path, ordered_json body = ordered_json::object(),
                                    std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // One request with headers the caller chose (requests that need no token); the raw answer, unjudged.
    QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, HttpHeaders headers, std::optional<ordered_json> body,
                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // successBody in this client's form (lenient, or strict for the location service).
    ordered_json judge(const HttpResponse& response) const;

    // The body as a JSON object, or {"message": unreadable} when it is not one.
    static ordered_json decodeBody(const HttpResponse& response);
    // The decoded object of a 2xx answer, else ApiException with the error text of the answer.
    static ordered_json successBody(const HttpResponse& response, const QString& fallbackText);
    // A body that is not a JSON object fails whatever the status; every failure is a LocationServiceError.
    static ordered_json strictSuccessBody(const HttpResponse& response);
    // The first text of the first field of "errors", else "message", else the fallback.
    static QString errorMessageOf(const ordered_json& decoded, const QString& fallbackText);
    // Compact JSON in the given member order, as UTF-8.
    static QByteArray encodeBody(const ordered_json& body);

private:
    static HttpRequest makeRequest(QByteArray method, QUrl url, HttpHeaders headers, std::optional<ordered_json> body,
                                   std::optional<std::chrono::milliseconds> timeout);
    static ordered_json judgeWith(Decoding decoding, const QString& fallbackText, const HttpResponse& response);
    QCoro::Task<ordered_json> sendWithBody(QByteArray method, QString path, ordered_json body,
                                           std::optional<std::chrono::milliseconds> timeout);

    QString m_baseUrl;
    std::shared_ptr<HttpTransport> m_transport;
    TokenSource m_tokenSource;
    QString m_fallbackText;
    std::optional<std::chrono::milliseconds> m_timeout;
    Decoding m_decoding;
};

} // namespace talvo
