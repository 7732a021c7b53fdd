#pragma once

#include "platform/ConnectivityService.h"

#include <map>

namespace talvo::test {

// Connections as the test says; emit() plays a change notification from the platform.
class FakeConnectivity : public ConnectivityService
{
public:
    explicit FakeConnectivity(QList<ConnectionKind> kinds = {ConnectionKind::ethernet})
        : m_kinds(std::move(kinds))
    {
    }

    QList<ConnectionKind> currentConnections() override
    {
        ++m_queries;
        return m_kinds;
    }

    Subscription onConnectionsChanged(std::function<void(const QList<ConnectionKind>&)> listener) override
    {
        const int id = m_next++;
        m_listeners.emplace(id, std::move(listener));
        return makeSubscription([this, id] { m_listeners.erase(id); });
    }

    void setKinds(QList<ConnectionKind> kinds) { m_kinds = std::move(kinds); }
    // Sets the kinds and notifies every listener, as the platform does on a change.
    void change(QList<ConnectionKind> kinds)
    {
        m_kinds = std::move(kinds);
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners) {
            listener(m_kinds);
        }
    }
    int queries() const { return m_queries; }
    int listenerCount() const { return int(m_listeners.size()); }

private:
    QList<ConnectionKind> m_kinds;
    std::map<int, std::function<void(const QList<ConnectionKind>&)>> m_listeners;
    int m_next = 0;
    int m_queries = 0;
};

} // namespace talvo::test
