#pragma once

#include "service/PageInfo.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace talvo {

// One notification addressed to the signed-in user.
struct NotificationItem
{
    qint64 id = 0;
    QString title;
    QString body;
    // As the service wrote it; shown unchanged.
    QString createdAt;
    bool read = false;

    // Raises JsonTypeError when the entry is not an object.
    static NotificationItem parse(const nlohmann::ordered_json& entry);
};

// The answer of the notifications list: one page of its entries and the count of unread ones.
struct NotificationList
{
    QList<NotificationItem> items;
    qint64 unreadCount = 0;
    PageInfo page;

    // Raises JsonTypeError when "notifications" is not an object, its "data" not a list, or an entry not an
    // object; the count alone never fails.
    static NotificationList parse(const nlohmann::ordered_json& answer);
    // The count without reading the entries, so that a malformed list still gives the badge its number. Raises
    // JsonTypeError only when the answer is not an object.
    static qint64 unreadCountOf(const nlohmann::ordered_json& answer);
};

} // namespace talvo
