#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints a movement row of the history: the direction badge at the leading edge, the type over the reason and
// time, and at the trailing edge the change over the stock before and after. In a list at least wideWidth wide
// all of them stand side by side on one line. One row is as tall as any other.
class MovementRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int wideWidth = 900;

    // The view the rows are painted in, which also owns the delegate.
    explicit MovementRowDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace talvo
