/*
 * Scans a header list in order, matching names case-insensitively: headerValue returns the first
 * match's value or an empty array, hasHeader only whether any name matches.
 */
#include "HttpMessage.h"

namespace talvo {

QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool hasHeader(const HttpHeaders& headers, QByteArrayView name)
{
    for (const auto& header : headers) {
        if (name.compare(header.first, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace talvo
