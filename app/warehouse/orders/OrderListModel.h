#pragma once

#include "service/OrderSummary.h"
#include "ui/PagedListModel.h"

namespace talvo {

// The orders tab's rows, as the paged list holds them; the view asks only for the rows it shows, so thousands
// of orders cost little.
class OrderListModel : public ui::PagedListModel<OrderSummary>
{
public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // the order number
        PharmacyRole,                 // the first subtitle line
        StatusLineRole,               // the second: status, packing status and the plain total
        GlyphRole,                    // WarehouseIcons::Glyph as an int
        IdRole,
    };

    using PagedListModel::PagedListModel;

    // DisplayRole: the row's three lines as they are shown, one per line.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row of the order with this id, or -1.
    int rowOf(qint64 orderId) const;

    // The key rows are told apart by: orders without an id are never taken for one another.
    static QString keyOf(const OrderSummary& order);
    // orderStatusLabel • packingStatusLabel • total as plain digits, then the currency.
    static QString statusLine(const OrderSummary& order);
};

} // namespace talvo
