#pragma once

#include <QRectF>

class QAbstractItemDelegate;
class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;

namespace talvo::ui {

enum class RowHover { plain, tinted };

// The rounded card a painted list row sits on: ringed in the accent colour while the row has the keyboard, and
// tinted under the mouse where the row can be opened.
void paintRowCard(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option, qreal radius,
                  RowHover hover);

// Whether a row is painted in a list at least minimumWidth wide: its texts then stand side by side on one line
// instead of one above the other.
bool isWideRow(const QStyleOptionViewItem& option, int minimumWidth);

// Rows of one height are measured once by the view: when the view's width crosses minimumWidth, the delegate's
// rows are measured and laid out again in the other form.
void remeasureRowsAcross(QAbstractItemView* view, QAbstractItemDelegate* delegate, int minimumWidth);

} // namespace talvo::ui
