#include "OrderListModel.h"

#include "warehouse/orders/OrderStatus.h"
#include "warehouse/orders/PackingStatus.h"
#include "warehouse/common/WarehouseIcons.h"

#include <QSet>

namespace talvo {

int OrderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_orders.size());
}

QString OrderListModel::statusLine(const OrderSummary& order)
{
    return orderStatusLabel(order.status) + QStringLiteral(" • ") + packingStatusLabel(order.packingStatus) +
           QStringLiteral(" • ") + QString::number(order.totalIqd) + QStringLiteral(" د.ع");
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_orders.size()) {
        return {};
    }
    const OrderSummary& order = m_orders.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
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

void OrderListModel::setOrders(QList<OrderSummary> orders)
{
    beginResetModel();
    m_orders = std::move(orders);
    endResetModel();
}

void OrderListModel::appendOrders(const QList<OrderSummary>& orders)
{
    QSet<qint64> listed;
    for (const OrderSummary& order : m_orders) {
        listed.insert(order.id);
    }
    QList<OrderSummary> fresh;
    for (const OrderSummary& order : orders) {
        // Without an id an order cannot be recognised, so it is always shown.
        if (order.id == 0 || !listed.contains(order.id)) {
            fresh.append(order);
            listed.insert(order.id);
        }
    }
    if (fresh.isEmpty()) {
        return;
    }
    beginInsertRows({}, int(m_orders.size()), int(m_orders.size() + fresh.size()) - 1);
    m_orders.append(fresh);
    endInsertRows();
}

int OrderListModel::rowOf(qint64 orderId) const
{
    for (int row = 0; row < m_orders.size(); ++row) {
        if (m_orders.at(row).id == orderId) {
            return row;
        }
    }
    return -1;
}

} // namespace talvo
