#pragma once

#include "ui/TwoFormRowDelegate.h"

namespace talvo {

// Paints a product row: its icon at the leading edge, the name over its detail lines, and, for rows that have
// one, the three dots of the row's menu at the trailing edge. In a list at least wideWidth wide the name and
// each detail line stand side by side on one line instead. Rows are cards of their own, or plain rows of one
// list with a thin divider between them. The model gives the texts and the glyph through the roles passed in.
class ProductRowDelegate : public ui::TwoFormRowDelegate
{
    Q_OBJECT

public:
    struct Roles
    {
        int title = 0;
        int subtitle = 0;
        int glyph = 0;
    };

    enum class Frame { cards, dividers };

    // The view the rows are painted in, which also owns the delegate.
    ProductRowDelegate(Roles roles, int detailLines, bool withMenu, Frame frame, QAbstractItemView* view);

    // Where the menu dots of a row painted in rowRect stand.
    QRect menuRect(const QRect& rowRect, Qt::LayoutDirection direction) const;

private:
    void paintFrame(QPainter* painter, const QRectF& card, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const;
    void paintMenu(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintStacked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int wideHeight(const QStyleOptionViewItem& option) const override;
    int stackedHeight(const QStyleOptionViewItem& option) const override;

    Roles m_roles;
    int m_detailLines;
    bool m_withMenu;
    Frame m_frame;
};

} // namespace talvo
