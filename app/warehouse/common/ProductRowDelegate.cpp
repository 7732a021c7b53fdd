/*
 * Paints product rows in one of two forms, chosen by the TwoFormRowDelegate base: a wide single
 * line with the name and the detail lines in columns, or a stacked form with the name above up to
 * m_detailLines lines. Both forms inset the row by gap/2 at the top and bottom to get a card. They
 * then paint the frame, either a rounded card or a flat row with a divider, followed by the glyph
 * badge, the texts from the configured roles and, if enabled, the menu dots. menuRect is public
 * and returns the same place where paintMenu draws the dots.
 */
#include "ProductRowDelegate.h"

#include "ui/Theme.h"
#include "ui/RowCard.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvo {

namespace {

constexpr int iconSize = 44;
constexpr int wideIconSize = 30;
constexpr int widePadding = 5;
constexpr int gap = 8;
constexpr int padding = 16;
constexpr int menuWidth = 36;

// Bold and 6% larger; wideHeight and both paint paths use it, so the measured height and the
// painted text agree.
QFont titleFontOf(const QFont& font)
{
    QFont title = font;
    title.setBold(true);
    title.setPointSizeF(font.pointSizeF() * 1.06);
    return title;
}

// The glyph role holds the enum as an int; only lowStock gets the amber accent, every other glyph
// uses the primary colour.
QPixmap iconOf(const QModelIndex& index, int role, int size)
{
    const auto glyph = WarehouseIcons::Glyph(index.data(role).toInt());
    const QColor accent = glyph == WarehouseIcons::Glyph::lowStock ? QColor(0xF5, 0x9E, 0x0B) : ui::colors::primary;
    return WarehouseIcons::badge(glyph, accent, size);
}

} // namespace

ProductRowDelegate::ProductRowDelegate(Roles roles, int detailLines, bool withMenu, Frame frame,
                                       QAbstractItemView* view)
    : TwoFormRowDelegate(view), m_roles(roles), m_detailLines(detailLines), m_withMenu(withMenu), m_frame(frame)
{
}

int ProductRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    // The wide row is sized to fit the title font, the 30 px icon, padding 5 and the gap of 8.
    return ui::oneLineRowHeight(titleFontOf(option.font), wideIconSize, widePadding, gap);
}

int ProductRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    const int line = QFontMetrics(option.font).lineSpacing();
    // Example: with a line spacing of 20 and one detail line, int(24) + 20 = 44 and max(44, 44) =
    // 44; adding 24 of vertical padding and the gap of 8 gives 76.
    return std::max(iconSize, int(line * 1.2) + line * m_detailLines) + 2 * 12 + gap;
}

QRect ProductRowDelegate::menuRect(const QRect& rowRect, Qt::LayoutDirection direction) const
{
    // Same inset as the painted card; right to left puts the dots 8 px in from the card's left
    // edge, otherwise 8 px in from its right edge.
    const QRect card = rowRect.adjusted(1, gap / 2, -1, -gap / 2);
    const int left = direction == Qt::RightToLeft ? card.left() + 8 : card.right() - 8 - menuWidth;
    return {left, card.top(), menuWidth, card.height()};
}

void ProductRowDelegate::paintFrame(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (m_frame == Frame::cards) {
        ui::paintRowCard(painter, card, option, 14, ui::RowHover::tinted);
        return;
    }
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    const QRectF row(option.rect);
    // The flat fill covers the whole option.rect rather than the inset card, so neighbouring rows
    // touch and only the divider separates them.
    painter->fillRect(row, hovered || focused ? QColor(0xF0, 0xFB, 0xFA) : ui::colors::card);
    // Every row but the last gets a divider, inset by padding from both ends.
    if (index.row() + 1 < index.model()->rowCount(index.parent())) {
        painter->setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
        painter->drawLine(QPointF(row.left() + padding, row.bottom() - 0.5),
                          QPointF(row.right() - padding, row.bottom() - 0.5));
    }
}

void ProductRowDelegate::paintMenu(QPainter* painter, const QStyleOptionViewItem& option) const
{
    // Three dots drawn, not typed: the embedded Arabic font has no such glyph.
    const QRectF dots = menuRect(option.rect, option.direction);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ui::colors::secondaryText);
    // Three dots, 7 px apart, centred on the menu rectangle.
    for (int i = -1; i <= 1; ++i) {
        painter->drawEllipse(QPointF(dots.center().x(), dots.center().y() + i * 7), 2.3, 2.3);
    }
}

void ProductRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    paintFrame(painter, card, option, index);
    const ui::RowColumns columns(painter, card, option.direction);
    const QRectF icon = columns.at(padding, wideIconSize);
    painter->drawPixmap(QPointF(icon.left(), card.center().y() - wideIconSize / 2.0),
                        iconOf(index, m_roles.glyph, wideIconSize));

    const qreal textStart = padding + wideIconSize + 14;
    // The text region ends before the padding and, when there is a menu, before the dots plus 12
    // px.
    const qreal textEnd = card.width() - padding - (m_withMenu ? menuWidth + 12 : 0);
    // The name and each detail line in columns of their own, the same for every row so they read as a table.
    const QStringList lines = index.data(m_roles.subtitle).toString().split(QLatin1Char('\n'));
    // Two or more detail lines give three columns (name and two details); otherwise there are two
    // columns (name and one detail). Columns past the second detail are never drawn, whatever
    // m_detailLines is.
    const auto parts = m_detailLines >= 2 ? ui::RowColumns::split(textStart, textEnd, {34, 36, 30}, 20)
                                          : ui::RowColumns::split(textStart, textEnd, {35, 65}, 20);
    columns.text(parts.at(0), index.data(m_roles.title).toString(), titleFontOf(option.font), ui::colors::text);
    for (int i = 1; i < parts.size(); ++i) {
        // value() returns an empty string when the subtitle has fewer lines than there are
        // columns, so missing details leave a blank column.
        columns.text(parts.at(i), lines.value(i - 1), option.font, ui::colors::secondaryText);
    }
    if (m_withMenu) {
        paintMenu(painter, option);
    }
    painter->restore();
}

void ProductRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    paintFrame(painter, card, option, index);

    const int iconTop = int(card.center().y()) - iconSize / 2;
    // The icon goes at the leading edge in absolute coordinates: the right side for right to left,
    // the left side otherwise.
    const int iconLeft = rtl ? int(card.right()) - padding - iconSize : int(card.left()) + padding;
    painter->drawPixmap(iconLeft, iconTop, iconOf(index, m_roles.glyph, iconSize));

    const int menuSpace = m_withMenu ? menuWidth + 12 : 0;
    // Right to left, the menu space is on the left and the icon on the right; the branch below
    // mirrors this for left to right.
    QRectF text = card.adjusted(padding + menuSpace, 12, -(padding + iconSize + 14), -12);
    if (!rtl) {
        text = card.adjusted(padding + iconSize + 14, 12, -(padding + menuSpace), -12);
    }
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const QFontMetrics metrics(option.font);
    const qreal line = metrics.lineSpacing();
    const qreal titleHeight = line * 1.2;
    // The title, 1.2 lines tall, and the detail lines form one block centred vertically in the
    // text area.
    const qreal top = text.center().y() - (titleHeight + line * m_detailLines) / 2;

    const QFont titleFont = titleFontOf(option.font);
    painter->setFont(titleFont);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(text.left(), top, text.width(), titleHeight), align,
                      QFontMetrics(titleFont).elidedText(index.data(m_roles.title).toString(), Qt::ElideRight,
                                                         int(text.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QStringList lines = index.data(m_roles.subtitle).toString().split(QLatin1Char('\n'));
    // At most m_detailLines lines are drawn; extra subtitle lines are dropped and each line is
    // elided to the text width.
    for (int i = 0; i < lines.size() && i < m_detailLines; ++i) {
        painter->drawText(QRectF(text.left(), top + titleHeight + i * line, text.width(), line), align,
                          metrics.elidedText(lines.at(i), Qt::ElideRight, int(text.width())));
    }

    if (m_withMenu) {
        paintMenu(painter, option);
    }
    painter->restore();
}

} // namespace talvo
