#pragma once

#include <QColor>
#include <QList>
#include <QPersistentModelIndex>
#include <QRectF>
#include <QString>

#include <initializer_list>
#include <utility>

class QAbstractItemDelegate;
class QFont;
class QAbstractItemView;
class QEvent;
class QPainter;
class QStyleOptionViewItem;

namespace talvo::ui {

enum class RowHover { plain, tinted };

// The rounded card a painted list row sits on: ringed in the accent colour while the row has the keyboard, and
// tinted under the mouse where the row can be opened.
void paintRowCard(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option, qreal radius,
                  RowHover hover);

// Whether a row is painted in a list at least minimumWidth wide: its texts then stand side by side on one line
// instead of one above the other.
bool isWideRow(const QStyleOptionViewItem& option, int minimumWidth);

// Rows of one height are measured once by the view: when the view's width crosses minimumWidth, the delegate's
// rows are measured and laid out again in the other form.
void remeasureRowsAcross(QAbstractItemView* view, QAbstractItemDelegate* delegate, int minimumWidth);

// The height of a row whose texts stand on one line: the bold line or the tallest piece beside it (an icon, a
// button), with padding above and below inside the card and the gap between cards.
int oneLineRowHeight(const QFont& font, int tallest, int padding, int gap);

// The columns of a row whose texts stand side by side: every x counts from the card's leading edge, so one
// layout serves both reading directions.
class RowColumns
{
public:
    enum class Align { leading, centre, trailing };

    RowColumns(QPainter* painter, const QRectF& card, Qt::LayoutDirection direction);

    qreal width() const { return m_card.width(); }
    // The column at x from the leading edge, as tall as the card.
    QRectF at(qreal x, qreal width) const;
    // Splits [start, end) into columns of these shares of it, spacing apart, in reading order; each is the x
    // and width of a column. Columns line up from row to row, whatever their texts.
    static QList<std::pair<qreal, qreal>> split(qreal start, qreal end, std::initializer_list<qreal> shares,
                                                qreal spacing);
    // One line of plain text in the column, at its leading edge unless told otherwise, cut short with an
    // ellipsis only where it does not fit.
    void text(std::pair<qreal, qreal> column, const QString& text, const QFont& font, const QColor& color,
              Align align = Align::leading) const;

private:
    QPainter* m_painter;
    QRectF m_card;
    bool m_rtl;
};

// A button painted on a list row is clicked when the left mouse button goes down and comes up on it in the same
// row: a press elsewhere (another row, or one before a reload replaced the rows) dragged onto it is no click.
class RowButtonClicks
{
public:
    // Whether event, given to the delegate for the row at index whose button stands at button, ends a click.
    bool clicked(const QEvent* event, const QModelIndex& index, const QRect& button);

private:
    QPersistentModelIndex m_pressed;
};

} // namespace talvo::ui
