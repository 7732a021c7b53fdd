/*
 * Gives the inbox view one row per notification, with texts flattened to single lines and the read
 * state overlaid by ids this page has marked read.
 */
#include "NotificationListModel.h"

#include "ui/LocalTime.h"

namespace talvo {

namespace {

// One line of the row each: a text written over several lines would be drawn over the line below.
QString oneLine(QString text)
{
    // Each carriage return and each line feed becomes one space, so a carriage return followed by
    // a line feed gives two spaces.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

NotificationItem NotificationListModel::shown(const NotificationItem& item) const
{
    NotificationItem counted = item;
    // A local mark can make an entry read, but it never makes a read entry unread.
    counted.read = counted.read || m_markedRead.contains(item.id);
    return counted;
}

bool NotificationListModel::markable(const NotificationItem& item)
{
    return !item.read && item.id > 0;
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    const NotificationItem* row = rowAt(index);
    if (!row) {
        return {};
    }
    const NotificationItem item = shown(*row);
    switch (role) {
    case titleRole:
        return oneLine(item.title);
    case Qt::AccessibleTextRole:
        // Screen readers hear the unread prefix only before unread titles.
        return (item.read ? QString() : QStringLiteral("غير مقروء: ")) + item.title;
    case bodyRole:
        return oneLine(item.body);
    case timeRole:
        return ui::LocalTime::inLine(item.createdAt);
    case unreadRole:
        return !item.read;
    case markableRole:
        return markable(item);
    default:
        return {};
    }
}

void NotificationListModel::setMarkedRead(qint64 id)
{
    m_markedRead.insert(id);
    // Every row with the id is refreshed, so a duplicate entry turns read as well; inserting an id
    // a second time leaves the set unchanged.
    for (int row = 0; row < rowCount(); ++row) {
        if (m_list.rows().at(row).id == id) {
            emit dataChanged(index(row), index(row));
        }
    }
}

} // namespace talvo
