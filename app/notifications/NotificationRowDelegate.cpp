/*
 * Paints notification rows in two layouts. The wide layout puts the bell, title, body and time
 * side by side in columns, and the stacked layout puts the bell beside three lines. Both start
 * with paintBackground, which fills the row, draws the separator and shows focus or hover. The
 * texts come from the model's roles, so a read mark shows as soon as the model reports the row
 * changed. wideHeight and stackedHeight give the row height for the matching layout.
 */
#include "NotificationRowDelegate.h"

#include "notifications/NotificationListModel.h"
#include "ui/Icons.h"
#include "ui/RowCard.h"
#include "ui/Theme.h"

#include <QPainter>

namespace talvo {

namespace {

constexpr int iconSize = 24;
constexpr int paddingX = 18;
constexpr int paddingY = 12;
constexpr int widePaddingY = 9;

// Both pixmaps are built once on the first call and then shared by every row: one in the primary
// colour for unread rows, one in the secondary text colour for read rows.
QPixmap bell(bool unread)
{
    static const QPixmap unreadBell =
        ui::Icons::make(ui::Icons::Shape::bell, ui::colors::primary, true, iconSize).pixmap(iconSize, iconSize);
    static const QPixmap readBell =
        ui::Icons::make(ui::Icons::Shape::bell, ui::colors::secondaryText, false, iconSize).pixmap(iconSize, iconSize);
    return unread ? unreadBell : readBell;
}

} // namespace

int NotificationRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    return ui::oneLineRowHeight(option.font, iconSize, widePaddingY, 1);
}

int NotificationRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    // With a line spacing of 20, a title line of int(24) = 24, two more lines of 40, 24 of
    // vertical padding and 1 for the separator give 89.
    const int line = QFontMetrics(option.font).lineSpacing();
    // Title, body and time.
    return int(line * 1.2) + 2 * line + 2 * paddingY + 1;
}

void NotificationRowDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    const bool markable = index.data(NotificationListModel::markableRole).toBool();
    const QRect row = option.rect;
    QColor background = ui::colors::card;
    // Focus wins over hover, and hover only tints rows that can still be marked read.
    if (option.state & QStyle::State_HasFocus) {
        background = QColor(0xE6, 0xF8, 0xF6);
    } else if (markable && (option.state & QStyle::State_MouseOver)) {
        background = QColor(0xF0, 0xFB, 0xFA);
    }
    painter->fillRect(row, background);
    // Every row but the first gets a one-pixel separator on its top edge.
    if (index.row() > 0) {
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1), QColor(0xE5, 0xE7, 0xEB));
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(ui::colors::primary, 1));
        // Shrinking by one pixel keeps the right and bottom edges of the outline inside the row.
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
}

void NotificationRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    painter->save();
    paintBackground(painter, option, index);
    const bool unread = index.data(NotificationListModel::unreadRole).toBool();
    const QRectF row(option.rect);
    const ui::RowColumns columns(painter, row, option.direction);
    const QRectF icon = columns.at(paddingX, iconSize);
    // The bell is centred vertically: its top is the row's centre minus half of the 24-pixel icon.
    painter->drawPixmap(QPointF(icon.left(), row.center().y() - iconSize / 2.0), bell(unread));
    // The text columns begin past the padding, the 24-pixel bell and a 14-pixel gap, at 56, and
    // end 18 before the row's far edge.
    const auto parts = ui::RowColumns::split(paddingX + iconSize + 14, row.width() - paddingX, {26, 54, 20}, 20);
    QFont titleFont = option.font;
    // Unread titles stand out; read ones read like the rest.
    titleFont.setBold(unread);
    columns.text(parts.at(0), index.data(NotificationListModel::titleRole).toString(), titleFont, ui::colors::text);
    columns.text(parts.at(1), index.data(NotificationListModel::bodyRole).toString(), option.font,
                 ui::colors::secondaryText);
    columns.text(parts.at(2), index.data(NotificationListModel::timeRole).toString(), option.font,
                 ui::colors::secondaryText);
    painter->restore();
}

void NotificationRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    painter->save();
    paintBackground(painter, option, index);
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool unread = index.data(NotificationListModel::unreadRole).toBool();
    const QRect row = option.rect;
    // In right-to-left the bell sits at the right: for a row from x 0 to 399, it starts at 399 -
    // 18 - 24 = 357.
    const int iconLeft = rtl ? row.right() - paddingX - iconSize : row.left() + paddingX;
    painter->drawPixmap(iconLeft, row.top() + paddingY + 1, bell(unread));
    const int leadingInset = paddingX + iconSize + 14;
    // The text area leaves 56 pixels on the bell's side and 18 on the other, so a 400-wide row
    // gets a 326-wide text area.
    const QRect texts = rtl ? row.adjusted(paddingX, paddingY, -leadingInset, -paddingY)
                            : row.adjusted(leadingInset, paddingY, -paddingX, -paddingY);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
    // The title line is 1.2 line spacings tall, matching the height that stackedHeight reserves
    // for it.
    const int titleHeight = int(line * 1.2);
    QFont titleFont = option.font;
    // Unread titles stand out; read ones read like the rest.
    titleFont.setBold(unread);
    painter->setFont(titleFont);
    painter->setPen(ui::colors::text);
    painter->drawText(QRect(texts.left(), texts.top(), texts.width(), titleHeight), leading,
                      QFontMetrics(titleFont).elidedText(index.data(NotificationListModel::titleRole).toString(),
                                                         Qt::ElideRight, texts.width()));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    const int roles[] = {NotificationListModel::bodyRole, NotificationListModel::timeRole};
    // Body and time follow the title one line each, and each is elided so it stays on its line.
    for (int i = 0; i < 2; ++i) {
        painter->drawText(QRect(texts.left(), texts.top() + titleHeight + i * line, texts.width(), line), leading,
                          metrics.elidedText(index.data(roles[i]).toString(), Qt::ElideRight, texts.width()));
    }
    painter->restore();
}

} // namespace talvo
