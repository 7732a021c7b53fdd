/*
 * Each call is appended to the call log in order, and answers come from the fields the test set.
 * Token listeners are kept by a rising id, so dropping a subscription removes only its own
 * listener, and refreshToken() hands a token to all of them on demand.
 */
#include "FakePushMessaging.h"

#include <stdexcept>

namespace talvo::test {

QCoro::Task<void> FakePushMessaging::initialize()
{
    m_calls.append(QStringLiteral("initialize"));
    // The call is logged before the throw, so a failing initialize still appears in calls().
    if (m_initializeFails) {
        throw std::runtime_error("push service unavailable");
    }
    co_return;
}

QCoro::Task<bool> FakePushMessaging::requestPermission()
{
    m_calls.append(QStringLiteral("permission"));
    co_return m_granted;
}

QCoro::Task<std::optional<QString>> FakePushMessaging::currentToken()
{
    m_calls.append(QStringLiteral("token"));
    co_return m_token;
}

Subscription FakePushMessaging::onTokenRefresh(std::function<void(const QString&)> listener)
{
    m_calls.append(QStringLiteral("subscribe"));
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    // Ids are never reused, so a late unsubscribe cannot remove a newer listener.
    return makeSubscription([this, id] { m_listeners.erase(id); });
}

void FakePushMessaging::refreshToken(const QString& token)
{
    // A copy: a listener may unsubscribe while it runs.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        listener(token);
    }
}

} // namespace talvo::test
