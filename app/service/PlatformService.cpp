/*
 * Sends the notification requests through its own ApiClient, built with a 15-second limit, lenient
 * decoding and a fixed message text, and turns the answers into notification values. The list and
 * the unread count issue the same GET on "/notifications". The two marking calls post with no body
 * and do not read the answer.
 */
#include "PlatformService.h"

namespace talvo {

namespace {
const QString notificationsPath = QStringLiteral("/notifications");
const QString notificationsPrefix = QStringLiteral("/notifications/");
} // namespace

PlatformService::PlatformService(QString baseUrl, TokenSource tokenSource, QObject* parent)
    : QObject(parent),
      m_api(std::move(baseUrl), NetworkHttpClient::createShared(), std::move(tokenSource),
            QStringLiteral("تعذر تنفيذ العملية."), std::chrono::seconds(15), ApiClient::Decoding::lenient)
{
}

QCoro::Task<NotificationList> PlatformService::listNotifications(qint64 page)
{
    // withPage is given an empty query, so the page number is the only item that can go out.
    const ordered_json answer = co_await m_api.get(notificationsPath, PageInfo::withPage({}, page));
    co_return NotificationList::parse(answer);
}

QCoro::Task<qint64> PlatformService::unreadNotificationCount()
{
    const ordered_json answer = co_await m_api.get(notificationsPath);
    co_return NotificationList::unreadCountOf(answer);
}

QCoro::Task<void> PlatformService::markNotificationRead(qint64 id)
{
    // The path is made of the prefix with its trailing slash, the id and the "/read" suffix. The
    // answer is awaited but not read.
    co_await m_api.post(ApiClient::idPath(notificationsPrefix, id, QStringLiteral("/read")));
}

QCoro::Task<void> PlatformService::markAllNotificationsRead()
{
    co_await m_api.post(QStringLiteral("/notifications/read-all"));
}

} // namespace talvo
