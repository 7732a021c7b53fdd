#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints an order row as a card: the state icon at the leading edge, the order number over two lines of detail,
// and an arrow pointing in the reading direction.
class OrderRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 96;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace talvo
