#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>

namespace talvo {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// First value of a header, names compared case-insensitively; an empty array when absent.
QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name);
bool hasHeader(const HttpHeaders& headers, QByteArrayView name);

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Bound over the whole exchange for transports that honour one; the offline client applies its own limits.
    std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse
{
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray reasonPhrase;
    QByteArray body;
    bool isRedirect = false;
    bool persistentConnection = true;
    HttpRequest request;

    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

} // namespace talvo
