#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace talvo {

// Paints a return's card: the return icon at the leading edge, the number over the status and the reason, and,
// when the status waits for a decision, its button at the trailing edge beside the texts. A click on the button
// (pressed and released on it) asks for the decision; the screen handles Enter on the focused row.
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

private:
    // The row whose button the left button went down on; a release counts only on that same button.
    QPersistentModelIndex m_pressed;
};

} // namespace talvo
