#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints an order row as a card: the state icon at the leading edge, the order number and its details, and an
// arrow pointing in the reading direction. In a list at least wideWidth wide the number, the pharmacy and the
// status line stand side by side on one line, so a desktop window shows many rows; narrower, they stand one
// above the other.
class OrderRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int wideWidth = 900;

    // The view the rows are painted in, which also owns the delegate.
    explicit OrderRowDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace talvo
