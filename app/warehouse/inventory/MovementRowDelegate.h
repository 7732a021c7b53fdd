#pragma once

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints a movement row of the history: the direction badge at the leading edge, the type over the reason and
// time, and at the trailing edge the change over the stock before and after. In a list at least wideWidth wide
// all of them stand side by side on one line. One row is as tall as any other.
class MovementRowDelegate : public ui::TwoFormRowDelegate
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
