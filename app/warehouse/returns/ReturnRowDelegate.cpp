/*
 * Draws return cards in two layouts: one line of three text columns for a wide list, and a title
 * over two lines for a narrow one. Each has the return icon and, when the model gives an action
 * text, a rounded button. actionRect is the one place the button's position is worked out: both
 * paint paths draw it there, editorEvent tests clicks against it, and the screen uses it too, so
 * the drawn button and the clickable area stay the same. Texts, the running flag and the button
 * caption all come from ReturnListModel roles.
 */
#include "ReturnRowDelegate.h"

#include "ui/Icons.h"
#include "ui/RowCard.h"
#include "ui/Theme.h"
#include "warehouse/returns/ReturnAction.h"
#include "warehouse/returns/ReturnListModel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvo {

namespace {

constexpr int iconSize = 28;
constexpr int padding = 18;
constexpr int gap = 8;
constexpr int wideGap = 6;
constexpr int buttonHeight = 36;

// Built once on first use and shared by every row.
QPixmap returnIcon()
{
    static const QPixmap icon =
        ui::Icons::make(ui::Icons::Shape::returns, ui::colors::selected, false, iconSize).pixmap(iconSize, iconSize);
    return icon;
}

QFont boldOf(const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

// The caption's width in the bold font plus 36 pixels of horizontal room around it.
int buttonWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(boldOf(font)).horizontalAdvance(text) + 36;
}

} // namespace

int ReturnRowDelegate::wideHeight(const QStyleOptionViewItem& option) const
{
    return ui::oneLineRowHeight(option.font, buttonHeight, 6, wideGap);
}

int ReturnRowDelegate::stackedHeight(const QStyleOptionViewItem& option) const
{
    // The title line at 1.2 line spacings plus two lines, or the button if taller, then 12 above
    // and below and the gap between cards: with a 20-pixel line spacing, max(36, 24 + 40) + 24 + 8
    // = 96.
    const int line = QFontMetrics(option.font).lineSpacing();
    // Three lines of text, with the button beside them.
    return std::max(buttonHeight, int(line * 1.2) + 2 * line) + 2 * 12 + gap;
}

QRect ReturnRowDelegate::actionRect(const QRect& rowRect, const QModelIndex& index, const QFont& font,
                                    Qt::LayoutDirection direction) const
{
    const QString text = index.data(ReturnListModel::actionRole).toString();
    if (text.isEmpty()) {
        return {};
    }
    // The card inset matches paintStacked; paintWide insets by wideGap instead, but both insets
    // are symmetric, so the card's vertical centre, and so the button, is the same either way.
    const int width = buttonWidth(font, text);
    const QRect card = rowRect.adjusted(1, gap / 2, -1, -gap / 2);
    const int top = card.center().y() - buttonHeight / 2;
    // Trailing edge: the card's left side in a right-to-left layout and the right side otherwise,
    // padding away from the border.
    const int left = direction == Qt::RightToLeft ? card.left() + padding : card.right() - padding - width;
    return {left, top, width, buttonHeight};
}

void ReturnRowDelegate::paintButton(QPainter* painter, const QRect& button, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (button.isEmpty()) {
        return;
    }
    // A running decision greys the button; clicks on it are still reported, and the screen ignores
    // them while the return is running.
    const bool running = index.data(ReturnListModel::runningRole).toBool();
    QPainterPath buttonPath;
    buttonPath.addRoundedRect(QRectF(button), 10, 10);
    painter->fillPath(buttonPath, running ? QColor(0xCB, 0xD5, 0xE1) : ui::colors::primary);
    painter->setFont(boldOf(option.font));
    painter->setPen(Qt::white);
    painter->drawText(button, Qt::AlignCenter, index.data(ReturnListModel::actionRole).toString());
}

void ReturnRowDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The same card as paintStacked's, except for the smaller vertical gap between wide rows.
    const QRectF card = QRectF(option.rect).adjusted(1, wideGap / 2.0, -1, -wideGap / 2.0);
    ui::paintRowCard(painter, card, option, 12, ui::RowHover::plain);
    const ui::RowColumns columns(painter, card, option.direction);
    const QRectF icon = columns.at(padding, iconSize);
    painter->drawPixmap(QPointF(icon.left(), card.center().y() - iconSize / 2.0), returnIcon());

    // Room for the wider of the two buttons on every row, so that the texts line up whether a row has one or not.
    const int buttonRoom = std::max(buttonWidth(option.font, ReturnAction::reviewButtonText),
                                    buttonWidth(option.font, ReturnAction::receiveButtonText));
    // The three text columns share what is left between the icon and the reserved button room,
    // with 16 pixels kept before the button.
    const auto parts =
        ui::RowColumns::split(padding + iconSize + 12, card.width() - padding - buttonRoom - 16, {22, 33, 45}, 20);
    columns.text(parts.at(0), index.data(ReturnListModel::titleRole).toString(), boldOf(option.font), ui::colors::text);
    columns.text(parts.at(1), index.data(ReturnListModel::statusRole).toString(), option.font,
                 ui::colors::secondaryText);
    columns.text(parts.at(2), index.data(ReturnListModel::reasonRole).toString(), option.font,
                 ui::colors::secondaryText);
    paintButton(painter, actionRect(option.rect, index, option.font, option.direction), option, index);
    painter->restore();
}

void ReturnRowDelegate::paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRectF card = QRectF(option.rect).adjusted(1, gap / 2.0, -1, -gap / 2.0);
    ui::paintRowCard(painter, card, option, 14, ui::RowHover::plain);

    const int iconLeft = rtl ? int(card.right()) - padding - iconSize : int(card.left()) + padding;
    painter->drawPixmap(iconLeft, int(card.top()) + 14, returnIcon());

    const QRect button = actionRect(option.rect, index, option.font, option.direction);
    // Unlike the wide form, a row without a button gives its texts the full width.
    const qreal buttonSpace = button.isEmpty() ? 0 : button.width() + 16;
    const qreal leadingInset = padding + iconSize + 12;
    const QRectF texts = rtl ? card.adjusted(padding + buttonSpace, 12, -leadingInset, -12)
                             : card.adjusted(leadingInset, 12, -(padding + buttonSpace), -12);
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const int line = QFontMetrics(option.font).lineSpacing();
    // The same title height that stackedHeight reserves, so the two following lines fit the row.
    const int titleHeight = int(line * 1.2);
    const QFont bold = boldOf(option.font);
    painter->setFont(bold);
    painter->setPen(ui::colors::text);
    painter->drawText(QRectF(texts.left(), texts.top(), texts.width(), titleHeight), leading,
                      QFontMetrics(bold).elidedText(index.data(ReturnListModel::titleRole).toString(), Qt::ElideRight,
                                                    int(texts.width())));
    painter->setFont(option.font);
    painter->setPen(ui::colors::secondaryText);
    const QFontMetrics metrics(option.font);
    const int roles[] = {ReturnListModel::statusRole, ReturnListModel::reasonRole};
    // Status then reason, each one line below the title and elided to the text width.
    for (int i = 0; i < 2; ++i) {
        painter->drawText(QRectF(texts.left(), texts.top() + titleHeight + i * line, texts.width(), line), leading,
                          metrics.elidedText(index.data(roles[i]).toString(), Qt::ElideRight, int(texts.width())));
    }

    paintButton(painter, button, option, index);
    painter->restore();
}

bool ReturnRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // When m_clicks reports a click inside this row's button, the event is consumed and the row is
    // reported; any other event goes to the default handling.
    if (m_clicks.clicked(event, index, actionRect(option.rect, index, option.font, option.direction))) {
        emit actionClicked(index.row());
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace talvo
