#pragma once

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints an order row as a card: the state icon at the leading edge, the order number and its details, and an
// arrow pointing in the reading direction. In a list at least wideWidth wide the number, the pharmacy and the
// status line stand side by side on one line, so a desktop window shows many rows; narrower, they stand one
// above the other.
class OrderRowDelegate : public ui::TwoFormRowDelegate
{
    Q_OBJECT

public:
    using TwoFormRowDelegate::TwoFormRowDelegate;

private:
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintStacked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int wideHeight(const QStyleOptionViewItem& option) const override;
    int stackedHeight(const QStyleOptionViewItem& option) const override;
};

} // namespace talvo
