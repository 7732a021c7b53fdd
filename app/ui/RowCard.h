#pragma once

#include <QRectF>

class QPainter;
class QStyleOptionViewItem;

namespace talvo::ui {

enum class RowHover { plain, tinted };

// The rounded card a painted list row sits on: ringed in the accent colour while the row has the keyboard, and
// tinted under the mouse where the row can be opened.
void paintRowCard(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option, qreal radius,
                  RowHover hover);

} // namespace talvo::ui
