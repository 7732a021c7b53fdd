#include "TwoFormRowDelegate.h"

#include "ui/RowCard.h"

#include <QAbstractItemView>

namespace talvo::ui {

TwoFormRowDelegate::TwoFormRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view)
{
    remeasureRowsAcross(view, this, wideWidth);
}

void TwoFormRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (isWideRow(option, wideWidth)) {
        paintWide(painter, option, index);
    } else {
        paintStacked(painter, option, index);
    }
}

QSize TwoFormRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    // No width of its own: rows take the view's width, so the list never scrolls sideways.
    return {0, isWideRow(option, wideWidth) ? wideHeight(option) : stackedHeight(option)};
}

} // namespace talvo::ui
