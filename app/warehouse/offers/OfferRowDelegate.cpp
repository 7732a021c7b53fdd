/*
 * Paints offer rows in two forms, chosen through the TwoFormRowDelegate base. The wide form puts
 * the title and the two subtitle lines side by side as three columns; the stacked form puts the
 * title over the two lines. Both forms place the toggle switch at the trailing edge. switchRect is
 * the one place where the switch's position is computed, so painting, click handling and
 * OffersScreen::switchRect all agree. A click on it only emits switchClicked with the row; the
 * state changes through the model.
 */
#include "OfferRowDelegate.h"

#include "ui/RowCard.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "warehouse/offers/OfferListModel.h"

#include <QPainter>

#include <algorithm>

namespace talvo {

namespace {

// Sizes in pixels shared by both forms. gap is the stacked form's vertical space between cards and
// wideGap the wide form's.
constexpr int padding = 18;
constexpr int gap = 8;
constexpr int switchWidth = 52;
constexpr int switchHeight = 30;
constexpr int wideGap = 6;

} // namespace

int OfferRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    return ui::oneLineRowHeight(option.font, switchHeight, 8, wideGap);
}

int OfferRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    // Example: with a 20-pixel line spacing, int(20 * 1.2) = 24 for the title, 40 for two subtitle
    // lines, 24 of padding and 8 of gap make 96.
    const int line = QFontMetrics(option.font).lineSpacing();
    // The title and the subtitle's two lines.
    return int(line * 1.2) + 2 * line + 2 * 12 + gap;
}

QRect OfferRowDelegate::switchRect(const QRect& rowRect, Qt::LayoutDirection direction)
{
    // The insets are symmetric, so the card's vertical centre equals the row's in either form.
    // Example: row (0, 0, 400, 60) left to right gives a card spanning x 1–398 and y 4–55, centre
    // y 29, so the switch lies at (328, 14, 52, 30).
    const QRect card = rowRect.adjusted(1, gap / 2, -1, -gap / 2);
    const int top = card.center().y() - switchHeight / 2;
    // Right to left, the trailing edge is the card's left side, so the same row puts the switch at
    // x 19.
    const int left = direction == Qt::RightToLeft ? card.left() + padding : card.right() - padding - switchWidth;
    return {left, top, switchWidth, switchHeight};
}

void OfferRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Dividing by 2.0 keeps half pixels, so a wideGap of 6 leaves 3 above and 3 below.
    const QRectF card = QRectF(option.rect).adjusted(1, wideGap / 2.0, -1, -wideGap / 2.0);
    ui::paintRowCard(painter, card, option, 12, ui::RowHover::plain);
    const ui::RowColumns columns(painter, card, option.direction);
    // The columns stop 16 pixels short of the switch. parts.at(0) takes the title, and parts.at(1)
    // and parts.at(2) take the subtitle's two lines, so the subtitle's line break becomes a column
    // boundary.
    const auto parts = ui::RowColumns::split(padding, card.width() - padding - switchWidth - 16, {44, 26, 30}, 20);
    QFont bold = option.font;
    bold.setBold(true);
    columns.text(parts.at(0), index.data(OfferListModel::titleRole).toString(), bold, ui::colors::text);
    // lines.value(i) gives an empty string for a missing line, so a subtitle without a break
    // paints an empty third column instead of failing.
    const QStringList lines = index.data(OfferListModel::subtitleRole).toString().split(QLatin1Char('\n'));
    for (int i = 0; i < 2; ++i) {
        columns.text(parts.at(i + 1), lines.value(i), option.font, ui::colors::secondaryText);
    }
    // The switch is drawn from the model's active flag. Nothing here keeps state of its own, so
    // the switch changes only when the model's data does.
    ui::ToggleSwitch::paintSwitch(painter, QRectF(switchRect(option.rect, option.direction)),
                                  index.data(OfferListModel::activeRole).toBool(), true, false, option.direction);
    painter->restore();
}

void OfferRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 14, ui::RowHover::plain);

    // The 16 pixels beyond the switch's width keep the texts off it. Which side they are reserved
    // on follows the direction.
    const qreal switchSpace = switchWidth + 16;
    const QRectF texts = rtl ? card.adjusted(padding + switchSpace, 12, -padding, -12)
                             : card.adjusted(padding, 12, -(padding + switchSpace), -12);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
    // This matches stackedHeight's int(line * 1.2), so the painted title and lines fill the height
    // the row reports.
    const int titleHeight = int(line * 1.2);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(ui::colors::text);
    // The title is elided to the text width, so a long title ends in an ellipsis instead of
    // running under the switch.
    painter->drawText(QRectF(texts.left(), texts.top(), texts.width(), titleHeight), leading,
                      QFontMetrics(bold).elidedText(index.data(OfferListModel::titleRole).toString(), Qt::ElideRight,
                                                    int(texts.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    const QStringList lines = index.data(OfferListModel::subtitleRole).toString().split(QLatin1Char('\n'));
    // At most two lines are drawn: a subtitle with more breaks loses the rest, and one with fewer
    // draws fewer.
    for (int i = 0; i < std::min<qsizetype>(2, lines.size()); ++i) {
        painter->drawText(QRectF(texts.left(), texts.top() + titleHeight + i * line, texts.width(), line), leading,
                          metrics.elidedText(lines.at(i), Qt::ElideRight, int(texts.width())));
    }
    ui::ToggleSwitch::paintSwitch(painter, QRectF(switchRect(option.rect, option.direction)),
                                  index.data(OfferListModel::activeRole).toBool(), true, false, option.direction);
    painter->restore();
}

bool OfferRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // A press and release on the switch emits the row and consumes the event. Any other event,
    // including a click elsewhere on the card, goes on to the base class.
    if (m_clicks.clicked(event, index, switchRect(option.rect, option.direction))) {
        emit switchClicked(index.row());
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace talvo
