/*
 * Reports which kinds of network connection are available and tells subscribers when that changes.
 * When Qt's network information backend loads and supports reachability, its signals trigger
 * notify; otherwise a five-second timer rescans the interfaces and notifies only when the result
 * differs. Listeners sit in a map keyed by increasing id, and each subscription removes its own
 * id.
 */
#include "NetworkConnectivity.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>

namespace talvo {

namespace {
// Interfaces that are down, not running or loopback are skipped, and each remaining interface adds
// one entry, so two Ethernet ports give {ethernet, ethernet}; with none left the list is empty
// rather than {none}.
QList<ConnectionKind> kindsFromInterfaces()
{
    QList<ConnectionKind> kinds;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        switch (interface.type()) {
        case QNetworkInterface::Ethernet: kinds.append(ConnectionKind::ethernet); break;
        case QNetworkInterface::Wifi: kinds.append(ConnectionKind::wifi); break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN: kinds.append(ConnectionKind::mobile); break;
        case QNetworkInterface::Virtual: kinds.append(ConnectionKind::vpn); break;
        default: kinds.append(ConnectionKind::other); break;
        }
    }
    return kinds;
}

QList<ConnectionKind> kindsFromBackend(QNetworkInformation* info)
{
    // Disconnected overrides the transport medium and yields the single entry none.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {ConnectionKind::none};
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectionKind::ethernet};
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectionKind::wifi};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectionKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectionKind::bluetooth};
    default: return {ConnectionKind::other};
    }
}
} // namespace

NetworkConnectivity::NetworkConnectivity(QObject* parent)
    : QObject(parent)
{
    // The backend path needs all three: a loaded backend, an instance, and support for
    // reachability.
    m_hasBackend = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance() &&
                   QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability);
    if (m_hasBackend) {
        QNetworkInformation* info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkConnectivity::notify);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkConnectivity::notify);
    } else {
        m_lastPolled = kindsFromInterfaces();
        m_poll.setInterval(5000);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            const QList<ConnectionKind> now = kindsFromInterfaces();
            // An order-sensitive list comparison; the order is that of
            // QNetworkInterface::allInterfaces.
            if (now != m_lastPolled) {
                m_lastPolled = now;
                notify();
            }
        });
        m_poll.start();
    }
}

QList<ConnectionKind> NetworkConnectivity::currentConnections()
{
    return m_hasBackend ? kindsFromBackend(QNetworkInformation::instance()) : kindsFromInterfaces();
}

Subscription NetworkConnectivity::onConnectionsChanged(std::function<void(const QList<ConnectionKind>&)> listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    // Guarded so a subscription cancelled after the service is destroyed does nothing.
    QPointer<NetworkConnectivity> self(this);
    return makeSubscription([self, id] {
        if (self) {
            self->m_listeners.erase(id);
        }
    });
}

void NetworkConnectivity::notify()
{
    const QList<ConnectionKind> kinds = currentConnections();
    // Iterates over a copy, so a listener may unsubscribe, or subscribe another, during the loop
    // without breaking the iteration.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        listener(kinds);
    }
}

} // namespace talvo
