#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace talvo {

// The commercial state of an order, as the service sets it; the client only reads it. Values are compared
// exactly (case-sensitive); a value the tables do not know is shown as it is.
namespace OrderStatus {
inline const QString submitted = QStringLiteral("submitted");
inline const QString confirmed = QStringLiteral("confirmed");
inline const QString partiallyConfirmed = QStringLiteral("partially_confirmed");
inline const QString preparing = QStringLiteral("preparing");
inline const QString outForDelivery = QStringLiteral("out_for_delivery");
inline const QString delivered = QStringLiteral("delivered");
inline const QString rejected = QStringLiteral("rejected");
inline const QString cancelled = QStringLiteral("cancelled");
} // namespace OrderStatus

// One entry of the orders tab's status selector; no status means every order.
struct OrderStatusFilter
{
    std::optional<QString> status;
    QString label;
};

// The long labels: the orders tab's rows and the order screen.
QString orderStatusLabel(const QString& status);
// The short labels: the dashboard's recent orders.
QString orderStatusShortLabel(const QString& status);
QColor orderStatusColor(const QString& status);
// The selector's entries in order, "every order" first.
const QList<OrderStatusFilter>& orderStatusFilters();

} // namespace talvo
