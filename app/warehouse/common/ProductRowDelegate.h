#pragma once

#include <QStyledItemDelegate>

namespace talvo {

// Paints a product row: its icon at the leading edge, the name over its detail lines, and, for rows that have
// one, the three dots of the row's menu at the trailing edge. Rows are cards of their own, or plain rows of
// one list with a thin divider between them. The model gives the texts and the glyph through the roles
// passed in.
class ProductRowDelegate : public QStyledItemDelegate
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

    ProductRowDelegate(Roles roles, int detailLines, bool withMenu, Frame frame, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the menu dots of a row painted in rowRect stand.
    QRect menuRect(const QRect& rowRect, Qt::LayoutDirection direction) const;

private:
    Roles m_roles;
    int m_detailLines;
    bool m_withMenu;
    Frame m_frame;
};

} // namespace talvo
