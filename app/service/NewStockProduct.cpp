/*
 * Serializes a product being added to stock into the request body, in member order.
 */
#include "NewStockProduct.h"

namespace talvo {

nlohmann::ordered_json NewStockProduct::body() const
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["product_id"] = productId;
    body["opening_quantity"] = openingQuantity;
    body["unit_price_iqd"] = unitPriceIqd;
    body["minimum_stock_quantity"] = minimumStockQuantity;
    body["bonus_quantity"] = bonusQuantity;
    // Absent optionals are left out of the body, not sent as null.
    if (costPriceIqd) {
        body["cost_price_iqd"] = *costPriceIqd;
    }
    if (sku) {
        body["sku"] = sku->toStdString();
    }
    if (shelfLocation) {
        body["shelf_location"] = shelfLocation->toStdString();
    }
    if (expiryDate) {
        body["expiry_date"] = expiryDate->toStdString();
    }
    return body;
}

} // namespace talvo
