/*
 * Reads a dashboard answer through the JsonRules readers: absent members give the fallback name,
 * no metrics or no orders, and a wrong-typed member raises JsonTypeError.
 */
#include "DashboardSnapshot.h"

#include "service/JsonRules.h"

namespace talvo {

DashboardSnapshot DashboardSnapshot::parse(const nlohmann::ordered_json& object)
{
    DashboardSnapshot snapshot;
    snapshot.warehouseName = jsonText(jsonObject(object, "warehouse"), "name_ar", QStringLiteral("المذخر"));
    const auto metrics = jsonObject(object, "metrics");
    for (const auto& [key, value] : metrics.items()) {
        // jsonInt turns a fractional, textual or flag metric into 0.
        snapshot.metrics.insert(QString::fromStdString(key), jsonInt(value));
    }
    for (const auto& order : jsonList(object, "recent_orders")) {
        snapshot.recentOrders.append(OrderSummary::parse(order));
    }
    return snapshot;
}

} // namespace talvo
