/*
 * Sends authenticated JSON requests to paths under one base URL through a shared HttpTransport,
 * then judges the answers. Each request coroutine copies the settings and transport it needs, then
 * awaits authHeaders for the bearer token, sends, and passes the response to judgeWith. Lenient
 * decoding turns an unreadable body into an object with a message and throws ApiException on any
 * non-2xx status. Strict decoding throws LocationServiceError with the status, both for unreadable
 * bodies and for refusals. Error texts come from errorMessageOf.
 */
#include "ApiClient.h"

#include "ApiException.h"
#include "JsonRules.h"
#include "LocationServiceError.h"
#include "core/JsonLimits.h"

#include <QStringDecoder>

namespace talvo {

namespace {

// Every status from 200 to 299 counts, so 201 and 204 are judged like 200.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Returns the first "charset=" parameter, matched case-insensitively, with one pair of surrounding
// quotes stripped. For example, 'application/json; Charset="ISO-8859-1"' gives ISO-8859-1. Empty
// when there is none; mid(8) skips the eight letters of "charset=".
QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray parameter = part.trimmed();
        if (parameter.toLower().startsWith("charset=")) {
            QByteArray value = parameter.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

// Nothing when the body is not a JSON object (empty, malformed, an array, a number, nested too deep).
std::optional<ordered_json> parseObject(const HttpResponse& response)
{
    QByteArray utf8 = response.body;
    const QByteArray charset = charsetOf(response.header("content-type"));
    // Only a named charset other than UTF-8 is re-encoded; a name QStringDecoder does not know
    // leaves the bytes unchanged, and they are parsed as UTF-8.
    if (!charset.isEmpty() && charset.toLower() != "utf-8" && charset.toLower() != "utf8") {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(response.body);
            utf8 = text.toUtf8();
        }
    }
    if (!jsonNestingWithin(utf8)) {
        return std::nullopt;
    }
    // Exceptions are off, so malformed text gives a discarded value instead of throwing.
    ordered_json parsed = ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace

ApiClient::ApiClient(QString baseUrl, std::shared_ptr<HttpTransport> transport, TokenSource tokenSource, QString fallbackText,
                     std::optional<std::chrono::milliseconds> timeout, Decoding decoding)
    : m_baseUrl(std::move(baseUrl)), m_transport(std::move(transport)), m_tokenSource(std::move(tokenSource)),
      m_fallbackText(std::move(fallbackText)), m_timeout(timeout), m_decoding(decoding)
{
}

QUrl ApiClient::buildUrl(const QString& path, const QueryItems& query) const
{
    // The path is appended to the base text unchanged, so callers supply its leading slash.
    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) {
        // formEncode yields only ASCII, so fromLatin1 loses nothing.
        url.setQuery(QString::fromLatin1(formEncode(query)), QUrl::StrictMode);
    }
    return url;
}

QString ApiClient::idPath(const QString& prefix, qint64 id, const QString& suffix)
{
    // For example, ("/items/", 42, "/close") gives "/items/42/close"; no separator is added.
    return prefix + QString::number(id) + suffix;
}

QByteArray ApiClient::formEncode(const QueryItems& query)
{
    // "~" stays as is: it is unreserved in URLs and QUrl would turn "%7E" back into "~" anyway.
    const auto encode = [](const QString& text) {
        // Letters, digits and *-._~ stay as they are. Space is exempt here only so it can become
        // '+', and a literal '+' becomes %2B. For example, {"q", "a b&c"} gives q=a+b%26c. Pairs
        // keep their order, and duplicates stay.
        QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray("*-._~ "));
        encoded.replace(' ', '+');
        return encoded;
    };
    QByteArray result;
    for (const auto& [key, value] : query) {
        if (!result.isEmpty()) {
            result += '&';
        }
        result += encode(key) + '=' + encode(value);
    }
    return result;
}

QCoro::Task<HttpHeaders> ApiClient::authHeaders(bool withBody) const
{
    // Nothing of this client is touched after a suspension: its owner may be gone by the time the answer comes.
    const Decoding decoding = m_decoding;
    // The token source is asked on every request, so a renewed token is used at once.
    const std::optional<QString> token = co_await m_tokenSource();
    if (!token || token->isEmpty()) {
        // The location screens tell a missing session apart by its status.
        if (decoding == Decoding::strict) {
            throw LocationServiceError(sessionExpiredMessage, 401);
        }
        throw ApiException(sessionExpiredMessage);
    }
    // Accept is always sent; Content-Type only when a body follows, and makeRequest later adds a
    // charset to it.
    HttpHeaders headers{{"Accept", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
    if (withBody) {
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    co_return headers;
}

QCoro::Task<ordered_json> ApiClient::get(QString path, QueryItems query,
                                         std::optional<std::chrono::milliseconds> timeout)
{
    // These copies let the rest of the coroutine run without this object once authHeaders
    // suspends.
    const Decoding decoding = m_decoding;
    const QString fallbackText = m_fallbackText;
    const QUrl url = buildUrl(path, query);
    const std::shared_ptr<HttpTransport> transport = m_transport;
    // A per-call timeout wins over the client's; when both are absent, the request carries no
    // limit.
    const std::optional<std::chrono::milliseconds> limit = timeout ? timeout : m_timeout;
    HttpHeaders headers = co_await authHeaders(false);
    QByteArray method("GET");
    const HttpResponse response =
        co_await transport->send(makeRequest(std::move(method), url, std::move(headers), std::nullopt, limit));
    co_return judgeWith(decoding, fallbackText, response);
}

QCoro::Task<ApiClient::Answer> ApiClient::getAnswer(QString path, QueryItems query)
{
    const Decoding decoding = m_decoding;
    const QString fallbackText = m_fallbackText;
    const QUrl url = buildUrl(path, query);
    const std::shared_ptr<HttpTransport> transport = m_transport;
    const std::optional<std::chrono::milliseconds> limit = m_timeout;
    HttpHeaders headers = co_await authHeaders(false);
    QByteArray method("GET");
    HttpResponse response =
        co_await transport->send(makeRequest(std::move(method), url, std::move(headers), std::nullopt, limit));
    // Unlike get, this keeps the response headers beside the judged body, and it always uses the
    // client's timeout.
    Answer answer;
    answer.body = judgeWith(decoding, fallbackText, response);
    // The headers move out only after judgeWith has read the content-type, because the charset
    // comes from it.
    answer.headers = std::move(response.headers);
    co_return answer;
}

QCoro::Task<ordered_json> ApiClient::post(QString path, ordered_json body,
                                          std::optional<std::chrono::milliseconds> timeout)
{
    // post, put and patch differ only in the method text they pass to sendWithBody.
    co_return co_await sendWithBody("POST", std::move(path), std::move(body), timeout);
}

QCoro::Task<ordered_json> ApiClient::put(QString path, ordered_json body,
                                         std::optional<std::chrono::milliseconds> timeout)
{
    co_return co_await sendWithBody("PUT", std::move(path), std::move(body), timeout);
}

QCoro::Task<ordered_json> ApiClient::patch(QString path, ordered_json body,
                                           std::optional<std::chrono::milliseconds> timeout)
{
    co_return co_await sendWithBody("PATCH", std::move(path), std::move(body), timeout);
}

QCoro::Task<ordered_json> ApiClient::sendWithBody(QByteArray method, QString path, ordered_json body,
                                                  std::optional<std::chrono::milliseconds> timeout)
{
    const Decoding decoding = m_decoding;
    const QString fallbackText = m_fallbackText;
    const QUrl url = buildUrl(path);
    const std::shared_ptr<HttpTransport> transport = m_transport;
    const std::optional<std::chrono::milliseconds> limit = timeout ? timeout : m_timeout;
    HttpHeaders headers = co_await authHeaders(true);
    const HttpResponse response =
        co_await transport->send(makeRequest(std::move(method), url, std::move(headers), std::move(body), limit));
    co_return judgeWith(decoding, fallbackText, response);
}

// A raw pass-through: it adds no authorization and judges no status, returning the response as the
// transport delivers it.
QCoro::Task<HttpResponse> ApiClient::send(QByteArray method, QUrl url, HttpHeaders headers,
                                          std::optional<ordered_json> body,
                                          std::optional<std::chrono::milliseconds> timeout)
{
    const std::shared_ptr<HttpTransport> transport = m_transport;
    co_return co_await transport->send(makeRequest(std::move(method), std::move(url), std::move(headers),
                                                    std::move(body), timeout ? timeout : m_timeout));
}

HttpRequest ApiClient::makeRequest(QByteArray method, QUrl url, HttpHeaders headers, std::optional<ordered_json> body,
                                   std::optional<std::chrono::milliseconds> timeout)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    if (body) {
        request.body = encodeBody(*body);
        // Only a Content-Type of exactly "application/json" (name matched case-insensitively)
        // becomes "application/json; charset=utf-8"; any other value stays untouched.
        for (auto& [name, value] : headers) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0 && value == "application/json") {
                value = "application/json; charset=utf-8";
            }
        }
    }
    request.headers = std::move(headers);
    request.timeout = timeout;
    return request;
}

ordered_json ApiClient::judge(const HttpResponse& response) const
{
    return judgeWith(m_decoding, m_fallbackText, response);
}

// Static, so coroutines can judge with their copied settings without touching the client.
ordered_json ApiClient::judgeWith(Decoding decoding, const QString& fallbackText, const HttpResponse& response)
{
    return decoding == Decoding::strict ? strictSuccessBody(response) : successBody(response, fallbackText);
}

ordered_json ApiClient::decodeBody(const HttpResponse& response)
{
    if (std::optional<ordered_json> parsed = parseObject(response)) {
        return std::move(*parsed);
    }
    // An unreadable body becomes {"message": unreadableAnswerMessage}: a lenient refusal still has
    // a text to show, and a lenient success returns this object.
    return ordered_json{{"message", unreadableAnswerMessage.toStdString()}};
}

ordered_json ApiClient::successBody(const HttpResponse& response, const QString& fallbackText)
{
    ordered_json decoded = decodeBody(response);
    if (isSuccess(response.statusCode)) {
        return decoded;
    }
    throw ApiException(errorMessageOf(decoded, fallbackText));
}

ordered_json ApiClient::strictSuccessBody(const HttpResponse& response)
{
    // Strict mode needs a JSON object whatever the status, so an empty body throws even on a 2xx,
    // carrying that status.
    std::optional<ordered_json> parsed = parseObject(response);
    if (!parsed) {
        throw LocationServiceError(unreadableAnswerMessage, response.statusCode);
    }
    if (isSuccess(response.statusCode)) {
        return std::move(*parsed);
    }
    throw LocationServiceError(errorMessageOf(*parsed, strictFallbackMessage), response.statusCode);
}

// For example, {"errors":{"email":["taken","short"]},"message":"x"} gives "taken";
// {"errors":{},"message":"x"} gives "x"; {"message":null} gives the fallback.
QString ApiClient::errorMessageOf(const ordered_json& decoded, const QString& fallbackText)
{
    if (!decoded.is_object()) {
        return fallbackText;
    }
    const auto errors = decoded.find("errors");
    if (errors != decoded.end() && errors->is_object() && !errors->empty()) {
        // Only the first key of "errors" is read; ordered_json keeps the server's key order, so
        // this is the first field the server listed.
        const ordered_json& first = errors->begin().value();
        // A null first text carries nothing to show, so the rule goes on to "message" rather than show "null".
        if (first.is_array() && !first.empty() && !first.front().is_null()) {
            return *jsonText(first.front());
        }
    }
    const auto message = decoded.find("message");
    if (message != decoded.end() && !message->is_null()) {
        return *jsonText(*message);
    }
    return fallbackText;
}

QByteArray ApiClient::encodeBody(const ordered_json& body)
{
    // dump() with no indent gives compact UTF-8 text.
    return QByteArray::fromStdString(body.dump());
}

} // namespace talvo
