#include "OrderRowDelegate.h"

#include "ui/Theme.h"
#include "ui/RowCard.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace talvo {

namespace {

constexpr int iconSize = 48;
constexpr int gap = 8;

} // namespace

QSize OrderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option);
    Q_UNUSED(index);
    // No width of its own: rows take the view's width, so the list never scrolls sideways.
    return {0, rowHeight + gap};
}

void OrderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 14, ui::RowHover::tinted);

    const auto glyph = WarehouseIcons::Glyph(index.data(OrderListModel::GlyphRole).toInt());
    const int iconTop = int(card.center().y()) - iconSize / 2;
    const int iconLeft = rtl ? int(card.right()) - 18 - iconSize : int(card.left()) + 18;
    painter->drawPixmap(iconLeft, iconTop, WarehouseIcons::badge(glyph, ui::colors::primary, iconSize));

    const int arrowWidth = 28;
    QRectF text = card.adjusted(18 + arrowWidth, 12, -(18 + iconSize + 16), -12);
    QRectF arrow(card.left() + 14, card.top(), arrowWidth, card.height());
    if (!rtl) {
        text = card.adjusted(18 + iconSize + 16, 12, -(18 + arrowWidth), -12);
        arrow = QRectF(card.right() - 14 - arrowWidth, card.top(), arrowWidth, card.height());
    }
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const qreal lineHeight = text.height() / 3;

    QFont titleFont = option.font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(option.font.pointSizeF() * 1.08);
    painter->setFont(titleFont);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(text.left(), text.top(), text.width(), lineHeight), align,
                      index.data(OrderListModel::TitleRole).toString());
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    painter->drawText(
        QRectF(text.left(), text.top() + lineHeight, text.width(), lineHeight), align,
        metrics.elidedText(index.data(OrderListModel::PharmacyRole).toString(), Qt::ElideRight, int(text.width())));
    painter->drawText(
        QRectF(text.left(), text.top() + 2 * lineHeight, text.width(), lineHeight), align,
        metrics.elidedText(index.data(OrderListModel::StatusLineRole).toString(), Qt::ElideRight, int(text.width())));

    // Drawn, not typed: an arrow character is mirrored by the bidirectional algorithm in right-to-left text
    // and would point back against the reading direction.
    const QPointF centre = arrow.center();
    const qreal half = 6;
    const qreal tipX = rtl ? centre.x() - half / 2 : centre.x() + half / 2;
    const qreal tailX = rtl ? centre.x() + half / 2 : centre.x() - half / 2;
    QPainterPath chevron;
    chevron.moveTo(tailX, centre.y() - half);
    chevron.lineTo(tipX, centre.y());
    chevron.lineTo(tailX, centre.y() + half);
    painter->setPen(QPen(ui::colors::secondaryText, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(chevron);
    painter->restore();
}

} // namespace talvo
