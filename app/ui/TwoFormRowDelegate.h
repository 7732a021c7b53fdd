#pragma once

#include <QStyledItemDelegate>

namespace talvo::ui {

// Paints the rows of a list in one of two forms chosen by the list's width: in a list at least wideWidth wide a
// row's texts stand side by side on one line, so a desktop window shows many rows; narrower, they stand one
// above the other. Every row of a form is as tall as any other, so the view may measure one; when the list's
// width crosses wideWidth its rows are measured and laid out again.
class TwoFormRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int wideWidth = 900;

    // The view the rows are painted in, which also owns the delegate.
    explicit TwoFormRowDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const final;

protected:
    virtual void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const = 0;
    virtual void paintStacked(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const = 0;
    // The height of every row of each form, the space between rows included.
    virtual int wideHeight(const QStyleOptionViewItem& option) const = 0;
    virtual int stackedHeight(const QStyleOptionViewItem& option) const = 0;
};

} // namespace talvo::ui
