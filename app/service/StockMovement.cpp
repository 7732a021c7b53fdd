/*
 * Reads one movement object into a StockMovement, field by field, through the shared JSON helpers.
 */
#include "StockMovement.h"

#include "service/JsonRules.h"

namespace talvo {

StockMovement StockMovement::parse(const nlohmann::ordered_json& movement)
{
    StockMovement result;
    result.id = jsonInt(movement, "id");
    // With no "movement_type", the type falls back to "correction".
    result.movementType = jsonText(movement, "movement_type", QStringLiteral("correction"));
    result.quantityDelta = jsonInt(movement, "quantity_delta");
    result.stockBefore = jsonInt(movement, "stock_before");
    result.stockAfter = jsonInt(movement, "stock_after");
    result.reason = jsonText(movement, "reason");
    result.createdAt = jsonText(movement, "created_at");
    // The creator's name is read from the nested "created_by" object, not from the movement
    // itself.
    result.createdByName = jsonText(jsonObject(movement, "created_by"), "name");
    return result;
}

} // namespace talvo
