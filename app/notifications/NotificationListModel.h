#pragma once

#include "service/NotificationItem.h"
#include "ui/PagedListModel.h"

#include <QSet>

namespace talvo {

// The inbox's rows: each entry's texts and whether it is unread. An entry marked read from this page counts as
// read whatever a list read before the mark still says, also while the reload after the mark runs or when it
// fails.
class NotificationListModel : public ui::PagedListModel<NotificationItem>
{
public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        bodyRole,
        timeRole, // the local date and minute
        unreadRole,
        markableRole, // unread and with an id a mark can name
    };

    using PagedListModel::PagedListModel;

    QVariant data(const QModelIndex& index, int role) const override;

    bool isMarkedRead(qint64 id) const { return m_markedRead.contains(id); }
    void setMarkedRead(qint64 id);
    // The entry as this page counts it.
    NotificationItem shown(const NotificationItem& item) const;

    // Unread and with an id a mark can name: an id missing, not a whole number or not above 0 reads as 0 (or
    // below), and its mark would go to the path of no notification.
    static bool markable(const NotificationItem& item);

private:
    QSet<qint64> m_markedRead;
};

} // namespace talvo
