/*
 * Helpers for item delegates that paint list rows as cards. A delegate can switch to a wide layout
 * when the view is wide enough, and remeasureRowsAcross makes the view ask for row sizes again
 * when its width crosses that limit. RowColumns turns offsets measured from a row's leading edge
 * into rectangles for both layout directions and draws elided text in them. RowButtonClicks counts
 * a click on a drawn button only when press and release land on the same row, and paintRowCard
 * fills and outlines the card.
 */
#include "RowCard.h"

#include "ui/Theme.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace talvo::ui {

namespace {

// Owned by the delegate, so it lives as long as the delegate and needs no other owner.
class WidthWatch : public QObject
{
public:
    WidthWatch(QAbstractItemView* view, QAbstractItemDelegate* delegate, int minimumWidth)
        : QObject(delegate), m_view(view), m_delegate(delegate), m_minimumWidth(minimumWidth),
          m_wide(view->width() >= minimumWidth)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Resize) {
            const bool wide = m_view->width() >= m_minimumWidth;
            if (wide != m_wide) {
                m_wide = wide;
                // Only a crossing of the limit emits: with a limit of 640, resizing 600 to 700
                // emits once, 700 to 800 not at all; an invalid index asks the view to remeasure
                // every row.
                emit m_delegate->sizeHintChanged(QModelIndex());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // QPointer because the view can be destroyed before the delegate.
    QPointer<QAbstractItemView> m_view;
    QAbstractItemDelegate* m_delegate;
    int m_minimumWidth;
    bool m_wide;
};

} // namespace

bool isWideRow(const QStyleOptionViewItem& option, int minimumWidth)
{
    // With no widget in the option the row is treated as narrow.
    return option.widget && option.widget->width() >= minimumWidth;
}

void remeasureRowsAcross(QAbstractItemView* view, QAbstractItemDelegate* delegate, int minimumWidth)
{
    // Not leaked: the delegate becomes its parent.
    new WidthWatch(view, delegate, minimumWidth);
}

int oneLineRowHeight(const QFont& font, int tallest, int padding, int gap)
{
    QFont bold = font;
    bold.setBold(true);
    return std::max(tallest, QFontMetrics(bold).lineSpacing()) + 2 * padding + gap;
}

RowColumns::RowColumns(QPainter* painter, const QRectF& card, Qt::LayoutDirection direction)
    : m_painter(painter), m_card(card), m_rtl(direction == Qt::RightToLeft)
{
}

QRectF RowColumns::at(qreal x, qreal width) const
{
    // Example: a card from 0 to 300, x 20, width 50 gives 20 to 70 left to right, and 230 to 280
    // right to left.
    return {m_rtl ? m_card.right() - x - width : m_card.left() + x, m_card.top(), width, m_card.height()};
}

QList<std::pair<qreal, qreal>> RowColumns::split(qreal start, qreal end, std::initializer_list<qreal> shares,
                                                 qreal spacing)
{
    qreal total = 0;
    for (const qreal share : shares) {
        total += share;
    }
    // Example: start 0, end 320, shares {2, 1, 1}, spacing 10 gives room 300 and columns at 0
    // (150), 160 (75) and 245 (75); a negative room is clamped to 0.
    const qreal room = std::max<qreal>(0, end - start - spacing * (qreal(shares.size()) - 1));
    QList<std::pair<qreal, qreal>> columns;
    qreal x = start;
    for (const qreal share : shares) {
        // Shares summing to zero give zero-width columns rather than a division by zero.
        const qreal width = total > 0 ? room * share / total : 0;
        columns.append({x, width});
        x += width + spacing;
    }
    return columns;
}

void RowColumns::text(std::pair<qreal, qreal> column, const QString& text, const QFont& font, const QColor& color,
                      Align align) const
{
    // Absolute: a plain "right" is mirrored to the left by a right-to-left painter.
    Qt::Alignment flags = Qt::AlignAbsolute | Qt::AlignVCenter;
    if (align == Align::centre) {
        flags |= Qt::AlignHCenter;
    } else if ((align == Align::trailing) == m_rtl) {
        flags |= Qt::AlignLeft;
    } else {
        flags |= Qt::AlignRight;
    }
    m_painter->setFont(font);
    m_painter->setPen(color);
    // Elision needs a width of at least 0, whatever the split gave.
    const int width = std::max(0, int(column.second));
    m_painter->drawText(at(column.first, column.second), flags,
                        QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
}

// A press records the row only when it lands on the button; a release counts as a click only on
// the button over that same row, and clears the record either way. Every other event and every
// press returns false.
bool RowButtonClicks::clicked(const QEvent* event, const QModelIndex& index, const QRect& button)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const bool onButton = mouse->button() == Qt::LeftButton && button.contains(mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        return false;
    }
    const bool click = onButton && m_pressed.isValid() && m_pressed == index;
    m_pressed = QPersistentModelIndex();
    return click;
}

void paintRowCard(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option, qreal radius,
                  RowHover hover)
{
    // The hover tint is only for RowHover::tinted; the focus outline applies to every card.
    const bool hovered = hover == RowHover::tinted && (option.state & QStyle::State_MouseOver);
    const bool focused = option.state & QStyle::State_HasFocus;
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter->fillPath(path, hovered ? QColor(0xF0, 0xFB, 0xFA) : colors::card);
    painter->setPen(QPen(focused ? colors::primary : QColor(0xE5, 0xE7, 0xEB), 1));
    painter->drawPath(path);
}

} // namespace talvo::ui
