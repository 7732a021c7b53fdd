#pragma once

#include "core/NetworkHttpClient.h"
#include "service/ApiClient.h"
#include "service/NotificationItem.h"

#include <QObject>

#include <chrono>

namespace talvo {

// The endpoints "/notifications" and below and "/mobile/app-version".
// Goes to the service directly, over its own HTTP client, never through the offline cache.
class PlatformService : public QObject
{
    Q_OBJECT

public:
    // The app version query has a shorter limit than the default one.
    static constexpr std::chrono::milliseconds appVersionTimeout{8000};
    PlatformService(QString baseUrl, TokenSource tokenSource, QObject* parent = nullptr);

    ApiClient& api() { return m_api; }

    // Page 1 is asked for without a "page" parameter.
    QCoro::Task<NotificationList> listNotifications(qint64 page = 1);
    // The same request as the list; only its "unread_count" is read.
    QCoro::Task<qint64> unreadNotificationCount();
    QCoro::Task<void> markNotificationRead(qint64 id);
    QCoro::Task<void> markAllNotificationsRead();

private:
    ApiClient m_api;
};

} // namespace talvo
