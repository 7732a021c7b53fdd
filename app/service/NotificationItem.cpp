/*
 * Parses the notifications answer: entries from notifications.data, the unread count from the top
 * level, and the paging from the same notifications object.
 */
#include "NotificationItem.h"

#include "service/JsonRules.h"
#include "service/JsonTypeError.h"

namespace talvo {

NotificationItem NotificationItem::parse(const nlohmann::ordered_json& entry)
{
    if (!entry.is_object()) {
        throw JsonTypeError(QStringLiteral("a notification entry is not an object"));
    }
    NotificationItem item;
    item.id = jsonInt(entry, "id");
    item.title = jsonText(entry, "title", QStringLiteral("إشعار"));
    item.body = jsonText(entry, "body", QString());
    item.createdAt = jsonText(entry, "created_at", QString());
    const auto readAt = entry.find("read_at");
    // Any non-null read_at, even an empty string, marks the entry read; a missing or null member
    // leaves it unread.
    item.read = readAt != entry.end() && !readAt->is_null();
    return item;
}

NotificationList NotificationList::parse(const nlohmann::ordered_json& answer)
{
    NotificationList list;
    for (const auto& entry : jsonList(jsonObject(answer, "notifications"), "data")) {
        list.items.append(NotificationItem::parse(entry));
    }
    // Read through unreadCountOf, so the full parse and the badge-only path take the count from
    // the same member.
    list.unreadCount = unreadCountOf(answer);
    list.page = PageInfo::parse(jsonObject(answer, "notifications"));
    return list;
}

qint64 NotificationList::unreadCountOf(const nlohmann::ordered_json& answer)
{
    return jsonInt(answer, "unread_count");
}

} // namespace talvo
