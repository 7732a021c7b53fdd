#pragma once

#include "ui/RowCard.h"

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints an offer's card: the title over the type and minimum and the dates, and at the trailing edge the switch
// in the state the service last gave. In a list at least wideWidth wide the title, the type and minimum and the
// dates stand side by side on one line. A click on the switch (pressed and released on it) asks for the other
// state; the screen handles Enter and Space on the focused row.
class OfferRowDelegate : public ui::TwoFormRowDelegate
{
    Q_OBJECT

public:
    using TwoFormRowDelegate::TwoFormRowDelegate;

    // Where the switch of a row painted in rowRect stands.
    static QRect switchRect(const QRect& rowRect, Qt::LayoutDirection direction);

signals:
    void switchClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintStacked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int wideHeight(const QStyleOptionViewItem& option) const override;
    int stackedHeight(const QStyleOptionViewItem& option) const override;

    ui::RowButtonClicks m_clicks;
};

} // namespace talvo
