/*
 * Paints one movement row of the history in either of two forms chosen by the base delegate. The
 * stacked form puts the badge at the leading edge, a bold title over at most two subtitle lines,
 * and a trailing column with the change over the stock figures. The wide form lays the same data
 * out as columns on a single line through ui::RowColumns. Both forms read only the
 * MovementListModel roles and share the two direction badges, which are drawn once and cached.
 * Each form's height depends only on the font, so every row in a form is the same height.
 */
#include "MovementRowDelegate.h"

#include "ui/Icons.h"
#include "ui/Theme.h"
#include "ui/RowCard.h"
#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/inventory/MovementListModel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvo {

namespace {

constexpr int badgeSize = 40;
constexpr int wideBadgeSize = 28;
constexpr int titleWidth = 150;
constexpr int deltaWidth = 70;
constexpr int stockWidth = 140;
constexpr int padding = 16;
constexpr int gap = 6;
constexpr int figuresWidth = 120;
const QColor outColor(0xEF, 0x44, 0x44);

// An arrow on a pale disc: down for stock that left, up for stock that came in or stayed.
QPixmap directionBadge(bool leaving)
{
    // Built on the first call and reused afterwards; entry 0 is the up arrow in the primary colour
    // and entry 1 is the down arrow in outColor, picked by leaving below.
    static const QPixmap cached[2] = {
        ui::Icons::draw(badgeSize, 2.0, [](QPainter& painter) {
            const int size = badgeSize;
            const QColor color = ui::colors::primary;
            painter.setPen(Qt::NoPen);
            painter.setBrush(WarehouseIcons::paleTint(color));
            painter.drawEllipse(QRectF(0, 0, size, size));
            painter.setPen(QPen(color, size / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal c = size / 2.0;
            const qreal h = size * 0.22;
            // Shaft from below the centre up to the tip, then two head strokes meeting at the tip;
            // for size 40, c is 20 and h is 8.8, so the shaft runs from y 28.8 to 11.2.
            painter.drawLine(QPointF(c, c + h), QPointF(c, c - h));
            painter.drawLine(QPointF(c - h * 0.7, c - h * 0.3), QPointF(c, c - h));
            painter.drawLine(QPointF(c + h * 0.7, c - h * 0.3), QPointF(c, c - h));
        }),
        ui::Icons::draw(badgeSize, 2.0, [](QPainter& painter) {
            const int size = badgeSize;
            painter.setPen(Qt::NoPen);
            painter.setBrush(WarehouseIcons::paleTint(outColor));
            painter.drawEllipse(QRectF(0, 0, size, size));
            painter.setPen(QPen(outColor, size / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal c = size / 2.0;
            const qreal h = size * 0.22;
            // Mirror of the first badge: the shaft runs downward and the head strokes meet at the
            // lower tip.
            painter.drawLine(QPointF(c, c - h), QPointF(c, c + h));
            painter.drawLine(QPointF(c - h * 0.7, c + h * 0.3), QPointF(c, c + h));
            painter.drawLine(QPointF(c + h * 0.7, c + h * 0.3), QPointF(c, c + h));
        }),
    };
    return cached[leaving ? 1 : 0];
}

} // namespace

int MovementRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    return ui::oneLineRowHeight(option.font, wideBadgeSize, 7, gap);
}

int MovementRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    // Example: a line spacing of 20 gives int(24) + 40 = 64, which beats the 40 badge; adding 20
    // for the card's top and bottom insets and 6 for the gap gives 90.
    const int line = QFontMetrics(option.font).lineSpacing();
    // Title and two lines of reason and time.
    return std::max(badgeSize, int(line * 1.2) + 2 * line) + 2 * 10 + gap;
}

void MovementRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    // Inset by half the gap at top and bottom so two neighbouring cards show a full gap between
    // them.
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 12, ui::RowHover::plain);

    const bool leaving = index.data(MovementListModel::leavingRole).toBool();
    // The badge sits padding in from the leading edge, which is the right edge when the row is
    // laid out right to left.
    const int badgeLeft = rtl ? int(card.right()) - padding - badgeSize : int(card.left()) + padding;
    painter->drawPixmap(badgeLeft, int(card.center().y()) - badgeSize / 2, directionBadge(leaving));

    // Leading: the texts; trailing: the figures, side by side on one line of the row.
    const qreal leadingInset = padding + badgeSize + 14;
    // The trailing side reserves 16 + 120 + 12 = 148 for the figures, and the leading side
    // reserves 16 + 40 + 14 = 70 for the badge.
    const qreal trailingInset = padding + figuresWidth + 12;
    const QRectF texts = rtl ? card.adjusted(trailingInset, 10, -leadingInset, -10)
                             : card.adjusted(leadingInset, 10, -trailingInset, -10);
    const QRectF figures = rtl ? QRectF(card.left() + padding, card.top() + 10, figuresWidth, card.height() - 20)
                               : QRectF(card.right() - padding - figuresWidth, card.top() + 10, figuresWidth,
                                        card.height() - 20);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;

    QFont titleFont = option.font;
    titleFont.setBold(true);
    const int line = QFontMetrics(option.font).lineSpacing();
    // The same 1.2 times the line spacing that stackedHeight budgets for the title.
    const int titleHeight = int(line * 1.2);
    painter->setFont(titleFont);
    painter->setPen(ui::colors::text);
    const QFontMetrics titleMetrics(titleFont);
    painter->drawText(QRectF(texts.left(), texts.top(), texts.width(), titleHeight), leading | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(MovementListModel::titleRole).toString(), Qt::ElideRight,
                                              int(texts.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    const QStringList lines = index.data(MovementListModel::subtitleRole).toString().split(QLatin1Char('\n'));
    // Only the first two subtitle lines are drawn, and fewer when the subtitle has fewer lines, so
    // the row never outgrows stackedHeight.
    for (int i = 0; i < std::min<qsizetype>(2, lines.size()); ++i) {
        painter->drawText(QRectF(texts.left(), texts.top() + titleHeight + i * line, texts.width(), line),
                          leading | Qt::AlignVCenter, metrics.elidedText(lines.at(i), Qt::ElideRight, int(texts.width())));
    }

    painter->setFont(titleFont);
    painter->setPen(leaving ? outColor : ui::colors::selected);
    // The upper half of the figures column shows the signed change and the lower half shows the
    // stock before and after.
    painter->drawText(QRectF(figures.left(), figures.top(), figures.width(), figures.height() / 2),
                      Qt::AlignCenter, index.data(MovementListModel::deltaRole).toString());
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    painter->drawText(QRectF(figures.left(), figures.center().y(), figures.width(), figures.height() / 2),
                      Qt::AlignCenter, index.data(MovementListModel::stockRole).toString());
    painter->restore();
}

void MovementRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 10, ui::RowHover::plain);
    const ui::RowColumns columns(painter, card, option.direction);
    const bool leaving = index.data(MovementListModel::leavingRole).toBool();
    // Only the horizontal place is taken from the columns; the badge is centred vertically on the
    // card by hand.
    const QRectF badge = columns.at(padding, wideBadgeSize);
    // The source rectangle covers the whole cached pixmap, so the 40-pixel badge is drawn scaled
    // down into the 28-pixel square.
    painter->drawPixmap(QRectF(badge.left(), card.center().y() - wideBadgeSize / 2.0, wideBadgeSize, wideBadgeSize),
                        directionBadge(leaving), QRectF(QPointF(0, 0), directionBadge(leaving).size()));

    const QFontMetrics metrics(option.font);
    QFont bold = option.font;
    bold.setBold(true);
    const QStringList lines = index.data(MovementListModel::subtitleRole).toString().split(QLatin1Char('\n'));
    // value() gives an empty string when the subtitle has no such line, so a missing time simply
    // leaves its column blank.
    const QString reason = lines.value(0);
    const QString when = lines.value(1);
    const qreal titleStart = padding + wideBadgeSize + 12;
    // Example on a card 900 wide: the stock column starts at 744, the change at 666, the title at
    // 56 and the reason at 218, and the free text ends at 650.
    const qreal stockStart = card.width() - padding - stockWidth;
    const qreal deltaStart = stockStart - 8 - deltaWidth;
    const qreal textStart = titleStart + titleWidth + 12;
    const qreal textEnd = deltaStart - 16;
    // The time and its creator keep their whole text where they fit; the reason takes what is left between.
    const qreal whenWidth = std::min<qreal>(metrics.horizontalAdvance(when) + 4, (textEnd - textStart) * 0.45);
    // Clamped at 0 so that a narrow card squeezes the reason out instead of giving it a negative
    // width; in the example the reason gets 650 - 154 - 16 - 218 = 262.
    const qreal reasonWidth = std::max<qreal>(0, textEnd - whenWidth - 16 - textStart);

    using Align = ui::RowColumns::Align;
    columns.text({titleStart, titleWidth}, index.data(MovementListModel::titleRole).toString(), bold, ui::colors::text);
    columns.text({textStart, reasonWidth}, reason, option.font, ui::colors::secondaryText);
    // The time column ends at textEnd, right against the change column.
    columns.text({textEnd - whenWidth, whenWidth}, when, option.font, ui::colors::secondaryText);
    columns.text({deltaStart, deltaWidth}, index.data(MovementListModel::deltaRole).toString(), bold,
                 leaving ? outColor : ui::colors::selected, Align::centre);
    columns.text({stockStart, stockWidth}, index.data(MovementListModel::stockRole).toString(), option.font,
                 ui::colors::secondaryText, Align::centre);
    painter->restore();
}

} // namespace talvo
