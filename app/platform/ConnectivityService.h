#pragma once

#include "platform/Subscription.h"

#include <QList>

#include <functional>

namespace talvo {

enum class ConnectionKind { bluetooth, wifi, ethernet, mobile, vpn, satellite, other, none };

// The machine's network connections; an empty list means no network.
class ConnectivityService
{
public:
    virtual ~ConnectivityService() = default;
    virtual QList<ConnectionKind> currentConnections() = 0;
    // Called on every change with the new list of connection kinds.
    virtual Subscription onConnectionsChanged(std::function<void(const QList<ConnectionKind>&)> listener) = 0;
};

} // namespace talvo
