#pragma once

#include "platform/PushMessaging.h"

#include <QList>
#include <QStringList>

#include <map>

namespace talvo::test {

// A push client with a token chosen by the test, a permission answer, and token changes delivered on demand.
class FakePushMessaging : public PushMessaging
{
public:
    QCoro::Task<void> initialize() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<QString>> currentToken() override;
    Subscription onTokenRefresh(std::function<void(const QString&)> listener) override;

    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    void setPermissionGranted(bool granted) { m_granted = granted; }
    void setInitializeFails(bool fails) { m_initializeFails = fails; }
    // Hands the new token to every current listener, as the push service does when it replaces it.
    void refreshToken(const QString& token);

    int listenerCount() const { return int(m_listeners.size()); }
    // "initialize", "permission", "token", "subscribe" in call order.
    const QStringList& calls() const { return m_calls; }

private:
    std::optional<QString> m_token;
    bool m_granted = true;
    bool m_initializeFails = false;
    int m_nextListener = 0;
    std::map<int, std::function<void(const QString&)>> m_listeners;
    QStringList m_calls;
};

} // namespace talvo::test
