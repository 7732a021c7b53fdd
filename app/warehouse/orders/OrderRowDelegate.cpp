/*
 * Paints an order row as a card in one of two forms chosen by the base delegate. The stacked form
 * has the badge icon, three text lines and a chevron. The wide form is one line with number,
 * pharmacy and status columns. Both read the row's text and glyph through OrderListModel's roles
 * and mirror their positions for right-to-left. Each height method follows the geometry its
 * painter uses, and every painter saves and restores the painter state around its work.
 */
#include "OrderRowDelegate.h"

#include "ui/Theme.h"
#include "ui/RowCard.h"
#include "warehouse/orders/OrderListModel.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvo {

namespace {

// Pixel sizes: iconSize and gap belong to the stacked card, the wide ones to the one-line card.
constexpr int iconSize = 48;
constexpr int wideIconSize = 32;
constexpr int gap = 8;
constexpr int wideGap = 6;
// arrowWidth is the chevron's slot in both forms; numberWidth is the fixed order-number column of
// the wide form.
constexpr int arrowWidth = 28;
constexpr int numberWidth = 170;

// Drawn, not typed: an arrow character is mirrored by the bidirectional algorithm in right-to-left text and
// would point back against the reading direction.
void paintArrow(QPainter* painter, const QRectF& arrow, bool rtl)
{
    const QPointF centre = arrow.center();
    const qreal half = 6;
    // The tip lies a quarter of the chevron's height toward the reading direction. For example,
    // centre x 100 in right-to-left gives tip 97 and tail 103, so the chevron points left.
    const qreal tipX = rtl ? centre.x() - half / 2 : centre.x() + half / 2;
    const qreal tailX = rtl ? centre.x() + half / 2 : centre.x() - half / 2;
    QPainterPath chevron;
    chevron.moveTo(tailX, centre.y() - half);
    chevron.lineTo(tipX, centre.y());
    chevron.lineTo(tailX, centre.y() + half);
    painter->setPen(QPen(ui::colors::secondaryText, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(chevron);
}

QFont titleFontOf(const QFont& font)
{
    QFont title = font;
    title.setBold(true);
    // Bold and 8% larger than the row font; wideHeight measures with the same font the wide
    // painter uses for the number.
    title.setPointSizeF(font.pointSizeF() * 1.08);
    return title;
}

} // namespace

int OrderRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    // Measured with the bold title font, the tallest text on the one-line row.
    return ui::oneLineRowHeight(titleFontOf(option.font), wideIconSize, 8, wideGap);
}

int OrderRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    const int line = QFontMetrics(option.font).lineSpacing();
    // Room for a title band about 1.15 line spacings high plus two body lines, or the icon if
    // taller, then 10 px padding top and bottom and the gap between cards. For example, line
    // spacing 20 gives max(48, 23 + 40) + 20 + 8 = 91.
    return std::max(iconSize, int(line * 1.15) + 2 * line) + 2 * 10 + gap;
}

void OrderRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    // Half the gap comes off the top and half off the bottom, so neighbouring cards are a full gap
    // apart.
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 14, ui::RowHover::tinted);

    const auto glyph = WarehouseIcons::Glyph(index.data(OrderListModel::GlyphRole).toInt());
    const int iconTop = int(card.center().y()) - iconSize / 2;
    // The icon sits 18 px in from the leading edge: the right edge in right-to-left, the left edge
    // otherwise.
    const int iconLeft = rtl ? int(card.right()) - 18 - iconSize : int(card.left()) + 18;
    painter->drawPixmap(iconLeft, iconTop, WarehouseIcons::badge(glyph, ui::colors::primary, iconSize));

    // These are the right-to-left rects: text lies between the arrow on the left and the icon on
    // the right. The block below swaps both for left-to-right.
    QRectF text = card.adjusted(18 + arrowWidth, 10, -(18 + iconSize + 16), -10);
    QRectF arrow(card.left() + 14, card.top(), arrowWidth, card.height());
    if (!rtl) {
        text = card.adjusted(18 + iconSize + 16, 10, -(18 + arrowWidth), -10);
        arrow = QRectF(card.right() - 14 - arrowWidth, card.top(), arrowWidth, card.height());
    }
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    // Title, pharmacy and status line each get an equal third of the text height.
    const qreal lineHeight = text.height() / 3;

    painter->setFont(titleFontOf(option.font));
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(text.left(), text.top(), text.width(), lineHeight), align,
                      index.data(OrderListModel::TitleRole).toString());
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    // Pharmacy and status are elided at the text width; the title is drawn without eliding.
    painter->drawText(
        QRectF(text.left(), text.top() + lineHeight, text.width(), lineHeight), align,
        metrics.elidedText(index.data(OrderListModel::PharmacyRole).toString(), Qt::ElideRight, int(text.width())));
    painter->drawText(
        QRectF(text.left(), text.top() + 2 * lineHeight, text.width(), lineHeight), align,
        metrics.elidedText(index.data(OrderListModel::StatusLineRole).toString(), Qt::ElideRight, int(text.width())));

    paintArrow(painter, arrow, rtl);
    painter->restore();
}

void OrderRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, wideGap / 2.0, -1, -wideGap / 2.0);
    ui::paintRowCard(painter, card, option, 10, ui::RowHover::tinted);
    // Offsets below are given to columns from the card's start together with the direction.
    // paintArrow still takes rtl itself to decide which way to point.
    const ui::RowColumns columns(painter, card, option.direction);
    const auto glyph = WarehouseIcons::Glyph(index.data(OrderListModel::GlyphRole).toInt());
    const QRectF icon = columns.at(14, wideIconSize);
    painter->drawPixmap(int(icon.left()), int(card.center().y()) - wideIconSize / 2,
                        WarehouseIcons::badge(glyph, ui::colors::primary, wideIconSize));

    const qreal textStart = 14 + wideIconSize + 14;
    // textEnd leaves 14 px, the arrow slot and 10 px at the trailing side.
    const qreal textEnd = card.width() - 14 - arrowWidth - 10;
    const QFontMetrics metrics(option.font);
    const QString statusLine = index.data(OrderListModel::StatusLineRole).toString();
    // The status line keeps its whole text where it fits; the pharmacy takes what is left between.
    const qreal statusWidth = std::min<qreal>(metrics.horizontalAdvance(statusLine) + 4, (textEnd - textStart) * 0.45);
    const qreal pharmacyStart = textStart + numberWidth + 16;
    // The pharmacy starts after the number column and 16 px, and stops 24 px before the status. It
    // is clamped to zero width on a narrow card. Example: card 800 wide gives textStart 60 and
    // textEnd 748; with a 200 px status, the pharmacy runs from 246 for 748 − 200 − 24 − 246 = 278
    // px.
    const qreal pharmacyWidth = std::max<qreal>(0, textEnd - statusWidth - 24 - pharmacyStart);

    columns.text({textStart, numberWidth}, index.data(OrderListModel::TitleRole).toString(), titleFontOf(option.font),
                 ui::colors::text);
    columns.text({pharmacyStart, pharmacyWidth}, index.data(OrderListModel::PharmacyRole).toString(), option.font,
                 ui::colors::text);
    // The status column ends at textEnd, so its start moves with its width.
    columns.text({textEnd - statusWidth, statusWidth}, statusLine, option.font, ui::colors::secondaryText);
    paintArrow(painter, columns.at(card.width() - 14 - arrowWidth, arrowWidth), rtl);
    painter->restore();
}

} // namespace talvo
