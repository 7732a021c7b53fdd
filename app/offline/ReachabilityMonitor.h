#pragma once

#include "core/NetworkHttpClient.h"
#include "platform/ConnectivityService.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace talvo {

// Checks on its own timer, and whenever the machine's connections change, whether the service answers at
// all. Independent of the circuit breaker: it only tells the banner what to say.
class ReachabilityMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds intervalWhileReachable{30000};
    static constexpr std::chrono::milliseconds intervalWhileUnreachable{5000};

    // Probes at once; connectivity may be null (no such service: never reachable). A probe that has no answer
    // within probeTimeout counts as unreachable.
    ReachabilityMonitor(QString baseUrl, std::shared_ptr<ConnectivityService> connectivity, QObject* parent = nullptr,
                        std::chrono::milliseconds probeTimeout = std::chrono::seconds(2));
    ~ReachabilityMonitor() override;

    bool isReachable() const { return m_reachable; }
    bool hasNetwork() const { return m_hasNetwork; }
    bool isProbing() const { return m_probing; }
    std::chrono::milliseconds probeTimeout() const { return m_probeTimeout; }
    // Milliseconds until the next scheduled probe, or -1 when none is pending.
    int nextProbeInMs() const;

    QCoro::Task<void> probe();
    // No more timers, probes or notifications.
    void dispose();

signals:
    void changed();

private:
    void onConnectionsChanged(const QList<ConnectionKind>& kinds);
    QCoro::Task<bool> serviceAnswers();

    QString m_baseUrl;
    std::chrono::milliseconds m_probeTimeout;
    std::shared_ptr<ConnectivityService> m_connectivity;
    Subscription m_subscription;
    QList<ConnectionKind> m_lastKinds;
    bool m_hasLastKinds = false;
    // Shared with the probe in flight, so a monitor destroyed meanwhile still lets the probe end.
    std::shared_ptr<NetworkHttpClient> m_http = NetworkHttpClient::createShared();
    QTimer m_timer;
    bool m_reachable = false;
    bool m_hasNetwork = false;
    bool m_probing = false;
    bool m_disposed = false;
};

} // namespace talvo
