#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints a return's card: the return icon at the leading edge, the number over the status and the reason, and,
// when the status waits for a decision, its button at the trailing edge (beside the texts on a wide row, under
// them on a narrow one). A click on the button, or Enter on the focused row, asks for the decision.
class ReturnRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the decision button of a row painted in rowRect stands (empty for a row without one).
    QRect actionRect(const QRect& rowRect, const QModelIndex& index, const QFont& font,
                     Qt::LayoutDirection direction) const;

signals:
    void actionClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace talvo
