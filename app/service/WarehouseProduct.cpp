/*
 * Reads one stock row, with its nested product object, into a WarehouseProduct. The name comes
 * from the product's "trade_name_ar", then its "name_ar", then a fixed text. The available
 * quantity is the service's own figure when wholeNumber accepts it, else stock minus reservations.
 * The stock quantity then falls back to available plus reserved.
 */
#include "WarehouseProduct.h"

#include "service/JsonRules.h"

#include <algorithm>

namespace talvo {

namespace {

// The service's own available figure is trusted only when it is a whole number; anything else is worked out
// from the stock and the reservations.
std::optional<qint64> wholeNumber(const nlohmann::ordered_json& row, std::string_view key)
{
    const std::optional<QString> text = jsonText(row, key);
    if (!text) {
        return std::nullopt;
    }
    // A non-zero value from jsonInt is taken as it is. A zero is trusted only when the text itself
    // is all zeros after an optional sign: "0" and "-00" give 0, while "abc" or "" give no value.
    const qint64 value = jsonInt(row, key);
    if (value != 0) {
        return value;
    }
    const QString digits = (text->startsWith(u'+') || text->startsWith(u'-')) ? text->mid(1) : *text;
    const bool zero = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
    return zero ? std::optional<qint64>(0) : std::nullopt;
}

} // namespace

WarehouseProduct WarehouseProduct::parse(const nlohmann::ordered_json& row)
{
    const nlohmann::ordered_json product = jsonObject(row, "product");
    WarehouseProduct result;
    result.id = jsonInt(row, "id");
    std::optional<QString> name = jsonText(product, "trade_name_ar");
    if (!name) {
        name = jsonText(product, "name_ar");
    }
    result.name = name.value_or(QStringLiteral("مادة"));
    result.reservedQuantity = jsonInt(row, "reserved_quantity");
    if (const std::optional<qint64> available = wholeNumber(row, "available_quantity")) {
        result.availableQuantity = *available;
    } else {
        // Example: stock 5 and reserved 8 give max(0, -3) = 0 rather than a negative figure.
        result.availableQuantity = std::max<qint64>(0, jsonInt(row, "stock_quantity") - result.reservedQuantity);
    }
    result.stockQuantity = jsonText(row, "stock_quantity") ? jsonInt(row, "stock_quantity")
                                                            : result.availableQuantity + result.reservedQuantity;
    result.minimumStockQuantity = jsonInt(row, "minimum_stock_quantity");
    result.unitPriceIqd = jsonInt(row, "unit_price_iqd");
    result.expiryDate = jsonText(row, "expiry_date");
    result.barcode = jsonText(product, "barcode");
    result.productSku = jsonText(product, "sku");
    result.sku = jsonText(row, "sku");
    return result;
}

} // namespace talvo
