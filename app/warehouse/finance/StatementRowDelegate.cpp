/*
 * Sizes and paints a ledger row in the two forms TwoFormRowDelegate chooses between. The wide form
 * puts the title, document number and balance in columns on one line. The stacked form puts the
 * title over the document number, with the balance beside them. Each form draws a rounded card
 * inset by half its gap at the top and bottom, so neighbouring cards are one gap apart. Both forms
 * read their texts through StatementEntryModel's roles.
 */
#include "StatementRowDelegate.h"

#include "ui/RowCard.h"
#include "ui/Theme.h"
#include "warehouse/finance/StatementEntryModel.h"

#include <QPainter>

#include <algorithm>

namespace talvo {

namespace {

// Horizontal inset of the texts inside a card.
constexpr int padding = 18;
// Space between stacked cards, split half above and half below each card.
constexpr int gap = 8;
// The same split for wide rows.
constexpr int wideGap = 6;

QFont boldOf(const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

} // namespace

int StatementRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    return ui::oneLineRowHeight(option.font, 0, 9, wideGap);
}

int StatementRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    const int line = QFontMetrics(option.font).lineSpacing();
    // Title and document number.
    return int(line * 1.2) + line + 2 * 10 + gap;
}

void StatementRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(1, wideGap / 2.0, -1, -wideGap / 2.0);
    ui::paintRowCard(painter, card, option, 12, ui::RowHover::plain);
    const ui::RowColumns columns(painter, card, option.direction);
    // Columns for the title, document number and balance, in that order; RowColumns places them by
    // option.direction.
    const auto parts = ui::RowColumns::split(padding, card.width() - padding, {46, 30, 24}, 20);
    const QFont bold = boldOf(option.font);
    columns.text(parts.at(0), index.data(StatementEntryModel::titleRole).toString(), bold, ui::colors::text);
    columns.text(parts.at(1), index.data(StatementEntryModel::documentRole).toString(), option.font,
                 ui::colors::secondaryText);
    columns.text(parts.at(2), index.data(StatementEntryModel::balanceRole).toString(), bold, ui::colors::selected,
                 ui::RowColumns::Align::trailing);
    painter->restore();
}

void StatementRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 12, ui::RowHover::plain);

    const QFont bold = boldOf(option.font);
    const QFontMetrics boldMetrics(bold);
    const QString amount = index.data(StatementEntryModel::balanceRole).toString();
    // The amount gets its natural width plus 4, but never more than half the card. Example: a
    // 400-wide card and a 260-wide amount give 200, and the amount is elided to fit.
    const int amountWidth = std::min(boldMetrics.horizontalAdvance(amount) + 4, int(card.width() / 2));
    const QRectF inner = card.adjusted(padding, 10, -padding, -10);
    // In right-to-left rows the trailing edge is the left, so the amount sits there and the texts
    // give up amountWidth + 16 on that side.
    const QRectF amountBox = rtl ? QRectF(inner.left(), inner.top(), amountWidth, inner.height())
                                 : QRectF(inner.right() - amountWidth, inner.top(), amountWidth, inner.height());
    const QRectF texts = rtl ? inner.adjusted(amountWidth + 16, 0, 0, 0) : inner.adjusted(0, 0, -(amountWidth + 16), 0);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const Qt::Alignment trailing = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
    // This must match the title height in stackedHeight, or the document line would fall outside
    // the row.
    const int titleHeight = int(line * 1.2);
    painter->setFont(bold);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(texts.left(), texts.top(), texts.width(), titleHeight), leading,
                      boldMetrics.elidedText(index.data(StatementEntryModel::titleRole).toString(), Qt::ElideRight,
                                             int(texts.width())));
    painter->setPen(ui::colors::selected);
    painter->drawText(amountBox, trailing, boldMetrics.elidedText(amount, Qt::ElideRight, int(amountBox.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    // The document number takes one plain line directly under the title.
    painter->drawText(
        QRectF(texts.left(), texts.top() + titleHeight, texts.width(), line), leading,
        QFontMetrics(option.font)
            .elidedText(index.data(StatementEntryModel::documentRole).toString(), Qt::ElideRight, int(texts.width())));
    painter->restore();
}

} // namespace talvo
