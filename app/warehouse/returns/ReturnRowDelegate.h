#pragma once

#include "ui/RowCard.h"

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints a return's card: the return icon at the leading edge, the number over the status and the reason, and,
// when the status waits for a decision, its button at the trailing edge beside the texts. In a list at least
// wideWidth wide the number, the status and the reason stand side by side on one line. A click on the button
// (pressed and released on it) asks for the decision; the screen handles Enter on the focused row.
class ReturnRowDelegate : public ui::TwoFormRowDelegate
{
    Q_OBJECT

public:
    using TwoFormRowDelegate::TwoFormRowDelegate;

    // Where the decision button of a row painted in rowRect stands (empty for a row without one).
    QRect actionRect(const QRect& rowRect, const QModelIndex& index, const QFont& font,
                     Qt::LayoutDirection direction) const;

signals:
    void actionClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintStacked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int wideHeight(const QStyleOptionViewItem& option) const override;
    int stackedHeight(const QStyleOptionViewItem& option) const override;
    void paintButton(QPainter* painter, const QRect& button, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const;

    ui::RowButtonClicks m_clicks;
};

} // namespace talvo
