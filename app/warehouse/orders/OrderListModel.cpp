/*
 * Supplies each order row's text, glyph and id to the view by role. The status line is built from
 * the order's commercial and packing status labels and its total. Rows are keyed by the order id
 * as a string, and rowOf looks up that same key in the paged list.
 */
#include "OrderListModel.h"

#include "warehouse/common/WarehouseIcons.h"
#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"

namespace talvo {

QString OrderListModel::keyOf(const OrderSummary& order)
{
    return order.id != 0 ? QString::number(order.id) : QString();
}

QString OrderListModel::statusLine(const OrderSummary& order)
{
    return orderStatusLabel(order.status) + QStringLiteral(" • ") + packingStatusLabel(order.packingStatus) +
           QStringLiteral(" • ") + QString::number(order.totalIqd) + QStringLiteral(" د.ع");
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    // Indexes that do not point at a row give an empty QVariant for every role.
    const OrderSummary* row = rowAt(index);
    if (!row) {
        return {};
    }
    const OrderSummary& order = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // One string holds the three lines, so display and accessibility read out the same text
        // the stacked card shows.
        return order.orderNumber + QLatin1Char('\n') + order.pharmacyName + QLatin1Char('\n') + statusLine(order);
    case TitleRole:
        return order.orderNumber;
    case PharmacyRole:
        return order.pharmacyName;
    case StatusLineRole:
        return statusLine(order);
    case GlyphRole:
        return int(WarehouseIcons::orderRowGlyph(order));
    case IdRole:
        return order.id;
    default:
        return {};
    }
}

int OrderListModel::rowOf(qint64 orderId) const
{
    // Builds the key the same way keyOf does, for example id 42 becomes "42". Id 0 has no key, so
    // it gives -1 without a lookup.
    return orderId != 0 ? m_list.rowOfKey(QString::number(orderId)) : -1;
}

} // namespace talvo
