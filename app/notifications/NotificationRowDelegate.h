#pragma once

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints one entry of the inbox: the bell (filled in the accent colour while unread) at the leading edge, the
// title (bold while unread), the body and the time, with a thin divider above every row but the first. In a
// list at least wideWidth wide the title, the body and the time stand side by side on one line.
class NotificationRowDelegate : public ui::TwoFormRowDelegate
{
    Q_OBJECT

public:
    using TwoFormRowDelegate::TwoFormRowDelegate;

private:
    void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintStacked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int wideHeight(const QStyleOptionViewItem& option) const override;
    int stackedHeight(const QStyleOptionViewItem& option) const override;
};

} // namespace talvo
