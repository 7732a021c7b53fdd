#include "StatementEntryModel.h"

#include "ui/RowCard.h"
#include "ui/Theme.h"

#include <QPainter>

namespace talvo {

namespace {

constexpr int padding = 18;
constexpr int gap = 8;

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

QVariant StatementEntryModel::data(const QModelIndex& index, int role) const
{
    const FinanceStatement::Entry* entry = rowAt(index);
    if (!entry) {
        return {};
    }
    switch (role) {
    case titleRole:
        return oneLine(entry->title);
    case Qt::AccessibleTextRole:
        return entry->title + QStringLiteral("، ") + entry->documentNumber + QStringLiteral("، ") + entry->balanceAfter;
    case documentRole:
        return oneLine(entry->documentNumber);
    case balanceRole:
        return entry->balanceAfter;
    default:
        return {};
    }
}

QSize StatementRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    const int line = QFontMetrics(option.font).lineSpacing();
    // Title and document number; every row the same height so the view can skip measuring them.
    return {0, int(line * 1.2) + line + 2 * 10 + gap};
}

void StatementRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 12, ui::RowHover::plain);

    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QString amount = index.data(StatementEntryModel::balanceRole).toString();
    const int amountWidth = std::min(boldMetrics.horizontalAdvance(amount) + 4, int(card.width() / 2));
    const QRectF inner = card.adjusted(padding, 10, -padding, -10);
    const QRectF amountBox = rtl ? QRectF(inner.left(), inner.top(), amountWidth, inner.height())
                                 : QRectF(inner.right() - amountWidth, inner.top(), amountWidth, inner.height());
    const QRectF texts = rtl ? inner.adjusted(amountWidth + 16, 0, 0, 0) : inner.adjusted(0, 0, -(amountWidth + 16), 0);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const Qt::Alignment trailing = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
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
    painter->drawText(QRectF(texts.left(), texts.top() + titleHeight, texts.width(), line), leading,
                      QFontMetrics(option.font).elidedText(index.data(StatementEntryModel::documentRole).toString(),
                                                           Qt::ElideRight, int(texts.width())));
    painter->restore();
}

} // namespace talvo
