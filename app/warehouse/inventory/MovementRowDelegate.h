#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints a movement row of the history: the direction badge at the leading edge, the type over the reason and
// time, and at the trailing edge the change over the stock before and after. One row is as tall as any other.
class MovementRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace talvo
