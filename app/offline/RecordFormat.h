#pragma once

#include "core/HttpMessage.h"
#include "core/UtcTime.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace talvo {

// One saved answer as the cache serves it.
struct CachedResponse
{
    QByteArray body;
    int statusCode = 200;
    HttpHeaders headers;
    UtcTime savedAt;
};

// The four keys that decide whether a record belongs to a scope and which URL it answers. They come first in
// every record the cache writes, so they can be read without decoding the body.
struct RoutingKeys
{
    bool schemaIsOne = false;
    QString nameSpace;
    QString scopeHash;
    QString requestUrl;
};

// The text of one cache record: a JSON object with its keys in a fixed order, the body last and base64.
namespace RecordFormat {

QByteArray encode(const QString& nameSpace, const QString& scope, const QString& url, const QByteArray& body,
                  int statusCode, const HttpHeaders& headers, UtcTime savedAt);

// The answer a record holds when it is a valid record of this scope and URL and younger than maxAge at now.
std::optional<CachedResponse> decode(const QByteArray& bytes, const QString& scope, const QString& url, UtcTime now,
                                     std::chrono::seconds maxAge);

// Routing keys from the file's first bytes when it has the cache's own layout, otherwise from the whole decoded
// file. Nothing when the file cannot be read or is not a JSON object. The body after the routing keys is not
// read, so a record cut short inside its body still counts by its keys.
std::optional<RoutingKeys> readRoutingKeys(const QString& path);

} // namespace RecordFormat

} // namespace talvo
