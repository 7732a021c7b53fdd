#pragma once

#include "platform/ConnectivityService.h"

#include <QObject>
#include <QTimer>

#include <map>

namespace talvo {

// Connection kinds from the system's network information backend; where no backend can be loaded
// (a machine without a network manager), from the interfaces that are up, checked every few seconds.
class NetworkConnectivity : public QObject, public ConnectivityService
{
    Q_OBJECT

public:
    explicit NetworkConnectivity(QObject* parent = nullptr);

    QList<ConnectionKind> currentConnections() override;
    Subscription onConnectionsChanged(std::function<void(const QList<ConnectionKind>&)> listener) override;

private:
    void notify();

    bool m_hasBackend = false;
    QTimer m_poll;
    QList<ConnectionKind> m_lastPolled;
    std::map<int, std::function<void(const QList<ConnectionKind>&)>> m_listeners;
    int m_nextListener = 0;
};

} // namespace talvo
