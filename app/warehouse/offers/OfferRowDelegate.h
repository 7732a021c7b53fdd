#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace talvo {

// Paints an offer's card: the title over the type and minimum and the dates, and at the trailing edge the switch
// in the state the service last gave. A click on the switch (pressed and released on it) asks for the other
// state; the screen handles Enter and Space on the focused row.
class OfferRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the switch of a row painted in rowRect stands.
    static QRect switchRect(const QRect& rowRect, Qt::LayoutDirection direction);

signals:
    void switchClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    // The row whose switch the left button went down on; a release counts only on that same switch.
    QPersistentModelIndex m_pressed;
};

} // namespace talvo
