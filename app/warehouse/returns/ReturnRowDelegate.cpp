#include "ReturnRowDelegate.h"

#include "ui/Icons.h"
#include "ui/Theme.h"
#include "ui/RowCard.h"
#include "warehouse/returns/ReturnListModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvo {

namespace {

constexpr int iconSize = 28;
constexpr int padding = 18;
constexpr int gap = 8;
constexpr int buttonHeight = 36;

QPixmap returnIcon()
{
    static const QPixmap icon =
        ui::Icons::make(ui::Icons::Shape::returns, ui::colors::selected, false, iconSize).pixmap(iconSize, iconSize);
    return icon;
}

} // namespace

QSize ReturnRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    const int line = QFontMetrics(option.font).lineSpacing();
    // Three lines of text, with the button beside them; every row the same height so the view can skip
    // measuring them.
    return {0, std::max(buttonHeight, int(line * 1.2) + 2 * line) + 2 * 12 + gap};
}

QRect ReturnRowDelegate::actionRect(const QRect& rowRect, const QModelIndex& index, const QFont& font,
                                    Qt::LayoutDirection direction) const
{
    const QString text = index.data(ReturnListModel::actionRole).toString();
    if (text.isEmpty()) {
        return {};
    }
    QFont bold = font;
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(text) + 36;
    const QRect card = rowRect.adjusted(1, gap / 2, -1, -gap / 2);
    const int top = card.center().y() - buttonHeight / 2;
    const int left = direction == Qt::RightToLeft ? card.left() + padding : card.right() - padding - width;
    return {left, top, width, buttonHeight};
}

void ReturnRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 14, ui::RowHover::plain);

    const int iconLeft = rtl ? int(card.right()) - padding - iconSize : int(card.left()) + padding;
    painter->drawPixmap(iconLeft, int(card.top()) + 14, returnIcon());

    const QRect button = actionRect(option.rect, index, option.font, option.direction);
    const qreal buttonSpace = button.isEmpty() ? 0 : button.width() + 16;
    const qreal leadingInset = padding + iconSize + 12;
    const QRectF texts = rtl ? card.adjusted(padding + buttonSpace, 12, -leadingInset, -12)
                             : card.adjusted(leadingInset, 12, -(padding + buttonSpace), -12);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
    const int titleHeight = int(line * 1.2);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(texts.left(), texts.top(), texts.width(), titleHeight), leading,
                      QFontMetrics(bold).elidedText(index.data(ReturnListModel::titleRole).toString(), Qt::ElideRight,
                                                    int(texts.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    const int roles[] = {ReturnListModel::statusRole, ReturnListModel::reasonRole};
    for (int i = 0; i < 2; ++i) {
        painter->drawText(QRectF(texts.left(), texts.top() + titleHeight + i * line, texts.width(), line), leading,
                          metrics.elidedText(index.data(roles[i]).toString(), Qt::ElideRight, int(texts.width())));
    }

    if (!button.isEmpty()) {
        const bool running = index.data(ReturnListModel::runningRole).toBool();
        QPainterPath buttonPath;
        buttonPath.addRoundedRect(QRectF(button), 10, 10);
        painter->fillPath(buttonPath, running ? QColor(0xCB, 0xD5, 0xE1) : ui::colors::primary);
        painter->setFont(bold);
        painter->setPen(Qt::white);
        painter->drawText(button, Qt::AlignCenter, index.data(ReturnListModel::actionRole).toString());
    }
    painter->restore();
}

bool ReturnRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect button = actionRect(option.rect, index, option.font, option.direction);
        const bool onButton = mouse->button() == Qt::LeftButton && button.contains(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        } else {
            // A press elsewhere (another row, or before a reload replaced the rows) dragged onto the button is
            // no click on it.
            const bool click = onButton && m_pressed.isValid() && m_pressed == index;
            m_pressed = QPersistentModelIndex();
            if (click) {
                emit actionClicked(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace talvo
