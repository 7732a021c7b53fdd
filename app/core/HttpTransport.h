#pragma once

#include "HttpMessage.h"

#include <QCoroTask>

namespace talvo {

// Sends one request and yields the answer, whatever its status; fails with TransportError or TimeoutError.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

} // namespace talvo
