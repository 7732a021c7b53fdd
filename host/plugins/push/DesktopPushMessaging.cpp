/*
 * Stands in for push messaging on the desktop: every call completes at once, with no permission,
 * no token and a subscription that does nothing.
 */
#include "DesktopPushMessaging.h"

namespace talvo {

QCoro::Task<void> DesktopPushMessaging::initialize()
{
    co_return;
}

QCoro::Task<bool> DesktopPushMessaging::requestPermission()
{
    co_return false;
}

QCoro::Task<std::optional<QString>> DesktopPushMessaging::currentToken()
{
    co_return std::nullopt;
}

Subscription DesktopPushMessaging::onTokenRefresh(std::function<void(const QString&)>)
{
    return makeSubscription([] {});
}

} // namespace talvo
