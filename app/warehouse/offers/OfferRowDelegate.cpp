#include "OfferRowDelegate.h"

#include "ui/RowCard.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "warehouse/offers/OfferListModel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace talvo {

namespace {

constexpr int padding = 18;
constexpr int gap = 8;
constexpr int switchWidth = 52;
constexpr int switchHeight = 30;

} // namespace

QSize OfferRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    const int line = QFontMetrics(option.font).lineSpacing();
    // The title and the subtitle's two lines; every row the same height so the view can skip measuring them.
    return {0, int(line * 1.2) + 2 * line + 2 * 12 + gap};
}

QRect OfferRowDelegate::switchRect(const QRect& rowRect, Qt::LayoutDirection direction)
{
    const QRect card = rowRect.adjusted(1, gap / 2, -1, -gap / 2);
    const int top = card.center().y() - switchHeight / 2;
    const int left = direction == Qt::RightToLeft ? card.left() + padding : card.right() - padding - switchWidth;
    return {left, top, switchWidth, switchHeight};
}

void OfferRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 14, ui::RowHover::plain);

    const qreal switchSpace = switchWidth + 16;
    const QRectF texts = rtl ? card.adjusted(padding + switchSpace, 12, -padding, -12)
                             : card.adjusted(padding, 12, -(padding + switchSpace), -12);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
    const int titleHeight = int(line * 1.2);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(texts.left(), texts.top(), texts.width(), titleHeight), leading,
                      QFontMetrics(bold).elidedText(index.data(OfferListModel::titleRole).toString(), Qt::ElideRight,
                                                    int(texts.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    const QStringList lines = index.data(OfferListModel::subtitleRole).toString().split(QLatin1Char('\n'));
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
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onSwitch = mouse->button() == Qt::LeftButton
                              && switchRect(option.rect, option.direction).contains(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = onSwitch ? QPersistentModelIndex(index) : QPersistentModelIndex();
        } else {
            // A press elsewhere (another row, or before a reload replaced the rows) dragged onto the switch is
            // no click on it.
            const bool click = onSwitch && m_pressed.isValid() && m_pressed == index;
            m_pressed = QPersistentModelIndex();
            if (click) {
                emit switchClicked(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace talvo
