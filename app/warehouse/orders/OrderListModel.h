#pragma once

#include "service/OrderSummary.h"

#include <QAbstractListModel>
#include <QList>

namespace talvo {

// The orders tab's rows; the view asks only for the rows it shows, so thousands of orders cost little.
class OrderListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // the order number
        PharmacyRole,                 // the first subtitle line
        StatusLineRole,               // the second: status, packing status and the plain total
        GlyphRole,                    // WarehouseIcons::Glyph as an int
        IdRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the row's three lines as they are shown, one per line.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setOrders(QList<OrderSummary> orders);
    // A further page: orders already listed are skipped (new orders arriving between two pages shift the
    // service's pages, so the head of a page can repeat the tail of the one before).
    void appendOrders(const QList<OrderSummary>& orders);
    // The row of the order with this id, or -1.
    int rowOf(qint64 orderId) const;
    const QList<OrderSummary>& orders() const { return m_orders; }

    // orderStatusLabel • packingStatusLabel • total as plain digits, then the currency.
    static QString statusLine(const OrderSummary& order);

private:
    QList<OrderSummary> m_orders;
};

} // namespace talvo
