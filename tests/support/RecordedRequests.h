#pragma once

#include "support/LoopbackHttpServer.h"

namespace talvo::test {

// The requests of one method and path (query ignored) that the server received, in arrival order.
inline QList<RecordedRequest> requestsTo(const LoopbackHttpServer& server, const QByteArray& method,
                                         const QByteArray& path)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : server.requests()) {
        if (request.method == method && request.path() == path) {
            found.append(request);
        }
    }
    return found;
}

} // namespace talvo::test
