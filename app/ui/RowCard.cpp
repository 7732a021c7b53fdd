#include "RowCard.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace talvo::ui {

void paintRowCard(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option, qreal radius,
                  RowHover hover)
{
    const bool hovered = hover == RowHover::tinted && (option.state & QStyle::State_MouseOver);
    const bool focused = option.state & QStyle::State_HasFocus;
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter->fillPath(path, hovered ? QColor(0xF0, 0xFB, 0xFA) : colors::card);
    painter->setPen(QPen(focused ? colors::primary : QColor(0xE5, 0xE7, 0xEB), 1));
    painter->drawPath(path);
}

} // namespace talvo::ui
