#pragma once

#include "platform/PushMessaging.h"

namespace talvo {

// The desktop has no push-messaging service: it initialises, reports the permission as not granted
// and never yields a token, so nothing is registered with the service.
class DesktopPushMessaging : public PushMessaging
{
public:
    QCoro::Task<void> initialize() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<QString>> currentToken() override;
    Subscription onTokenRefresh(std::function<void(const QString&)> listener) override;
};

} // namespace talvo
