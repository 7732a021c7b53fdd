/*
 * Finds out whether the service answers at all by sending it a HEAD request, and keeps the outcome
 * in two flags that listeners of changed() read. Only probe() sets them. It runs from the
 * constructor, from a single-shot timer it re-arms at its own end, and from a real change in the
 * connection list, while m_probing keeps runs from overlapping.
 */
#include "ReachabilityMonitor.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QUrlQuery>

namespace talvo {

ReachabilityMonitor::ReachabilityMonitor(QString baseUrl, std::shared_ptr<ConnectivityService> connectivity,
                                         QObject* parent, std::chrono::milliseconds probeTimeout)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_probeTimeout(probeTimeout)
    , m_connectivity(std::move(connectivity))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { probe(); });
    if (m_connectivity) {
        // The callback can outlive this object; the QPointer becomes null on destruction and the
        // call is then skipped.
        QPointer<ReachabilityMonitor> self(this);
        m_subscription = m_connectivity->onConnectionsChanged([self](const QList<ConnectionKind>& kinds) {
            if (self) {
                self->onConnectionsChanged(kinds);
            }
        });
    }
    probe();
}

ReachabilityMonitor::~ReachabilityMonitor()
{
    dispose();
}

void ReachabilityMonitor::dispose()
{
    m_disposed = true;
    m_timer.stop();
    m_subscription.reset();
}

int ReachabilityMonitor::nextProbeInMs() const
{
    return m_timer.isActive() ? m_timer.remainingTime() : -1;
}

void ReachabilityMonitor::onConnectionsChanged(const QList<ConnectionKind>& kinds)
{
    // Platforms repeat the same list on unrelated events; only a real change is worth a probe.
    if (m_hasLastKinds && kinds == m_lastKinds) {
        return;
    }
    // The flag makes the very first report probe even when it equals the default empty list.
    m_hasLastKinds = true;
    m_lastKinds = kinds;
    probe();
}

QCoro::Task<bool> ReachabilityMonitor::serviceAnswers()
{
    QUrl url(m_baseUrl);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("_talvo_mobile_reachability"),
                       QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);
    HttpRequest request;
    request.method = "HEAD";
    request.url = url;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = m_probeTimeout;
    const std::shared_ptr<NetworkHttpClient> http = m_http;
    const HttpResponse response = co_await http->send(request);
    // Any status from 100 to 499 proves the service responded: a 404 counts as reachable, a 503
    // does not.
    co_return response.statusCode >= 100 && response.statusCode <= 499;
}

QCoro::Task<void> ReachabilityMonitor::probe()
{
    if (m_probing || m_disposed) {
        co_return;
    }
    // If the monitor is destroyed during the request, the check after the co_await stops before
    // any member is touched.
    QPointer<ReachabilityMonitor> self(this);
    m_probing = true;
    bool hasNetwork = false;
    bool reachable = false;
    try {
        if (m_connectivity) {
            const QList<ConnectionKind> kinds = m_connectivity->currentConnections();
            // A list holding only ConnectionKind::none, or an empty one, means no network, and no
            // request is sent.
            hasNetwork = std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind k) { return k != ConnectionKind::none; });
        }
        if (hasNetwork) {
            reachable = co_await serviceAnswers();
        }
    } catch (...) {
        // Whatever the connectivity service or the network layer throws, the service counts as unreachable.
        reachable = false;
    }
    if (!self) {
        co_return;
    }
    const bool changedFlags = !m_disposed && (reachable != m_reachable || hasNetwork != m_hasNetwork);
    if (changedFlags) {
        m_reachable = reachable;
        m_hasNetwork = hasNetwork;
    }
    // The next probe is planned before listeners run, so none of them can stop the cycle.
    m_probing = false;
    if (!m_disposed) {
        // Reachable: next probe in 30000 ms; unreachable: in 5000 ms.
        m_timer.start(m_reachable ? intervalWhileReachable : intervalWhileUnreachable);
    }
    if (changedFlags) {
        emit changed();
    }
}

} // namespace talvo
