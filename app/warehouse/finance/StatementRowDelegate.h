#pragma once

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints a ledger row: the title over the document number at the leading edge, the balance after the entry at
// the trailing edge. In a list at least wideWidth wide the title and the document number stand side by side on
// one line with the balance. One row is as tall as any other.
class StatementRowDelegate : public ui::TwoFormRowDelegate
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
