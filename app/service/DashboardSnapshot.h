#pragma once

#include "service/OrderSummary.h"

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

namespace talvo {

// The dashboard's answer as read once per successful load; the next load replaces it whole.
struct DashboardSnapshot
{
    QString warehouseName;
    QMap<QString, qint64> metrics;
    QList<OrderSummary> recentOrders;

    // Raises JsonTypeError for a member of the wrong JSON type (metrics given as a list, for example).
    static DashboardSnapshot parse(const nlohmann::ordered_json& object);
};

} // namespace talvo
