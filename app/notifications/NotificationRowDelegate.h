#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints one entry of the inbox: the bell (filled in the accent colour while unread) at the leading edge, the
// title (bold while unread), the body and the time, with a thin divider above every row but the first.
class NotificationRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace talvo
