#pragma once

#include "platform/Subscription.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace talvo {

// The push-messaging client of the platform; where none exists it initialises and yields no token.
class PushMessaging
{
public:
    virtual ~PushMessaging() = default;
    virtual QCoro::Task<void> initialize() = 0;
    // Asks for alerts, badge and sound; true when granted.
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    virtual Subscription onTokenRefresh(std::function<void(const QString&)> listener) = 0;
};

} // namespace talvo
