/*
 * Reads the one-line order summary, taking the pharmacy's name from the nested pharmacy object and
 * a fallback for each missing member.
 */
#include "OrderSummary.h"

#include "service/JsonRules.h"

namespace talvo {

OrderSummary OrderSummary::parse(const nlohmann::ordered_json& object)
{
    OrderSummary summary;
    summary.id = jsonInt(object, "id");
    summary.orderNumber = jsonText(object, "order_number", QStringLiteral("-"));
    summary.status = jsonText(object, "status", QString());
    summary.packingStatus = jsonText(object, "packing_status", QStringLiteral("pending"));
    summary.totalIqd = jsonInt(object, "total_iqd");
    summary.pharmacyName = jsonText(jsonObject(object, "pharmacy"), "name_ar", QStringLiteral("صيدلية"));
    return summary;
}

} // namespace talvo
