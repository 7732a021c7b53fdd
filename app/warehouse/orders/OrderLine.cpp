/*
 * Turns one order line's JSON into an OrderLine, taking each field from the first of several keys
 * that holds it, and checks typed quantities against the requested count. A line that is not an
 * object is read as an empty object.
 */
#include "OrderLine.h"

#include "service/JsonRules.h"
#include "warehouse/scanning/BarcodeMatch.h"

namespace talvo {

namespace {

// A key counts only when it exists and is not null, so a null requested_quantity still falls back
// to quantity.
bool present(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

} // namespace

OrderLine OrderLine::parse(const nlohmann::ordered_json& line)
{
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    const nlohmann::ordered_json& self = line.is_object() ? line : empty;
    const nlohmann::ordered_json& product = jsonObjectOrEmpty(self, "product");
    const nlohmann::ordered_json& stock = jsonObjectOrEmpty(self, "warehouse_product");

    OrderLine result;
    result.id = jsonInt(self, "id");
    result.requestedQuantity =
        present(self, "requested_quantity") ? jsonInt(self, "requested_quantity") : jsonInt(self, "quantity");
    if (present(self, "confirmed_quantity")) {
        result.confirmedQuantity = jsonInt(self, "confirmed_quantity");
    }
    // available_quantity wins over stock_quantity in the warehouse_product object.
    result.availableStock =
        present(stock, "available_quantity") ? jsonInt(stock, "available_quantity") : jsonInt(stock, "stock_quantity");
    std::optional<QString> name = jsonText(self, "product_name_snapshot");
    if (!name) {
        name = jsonText(product, "trade_name_ar");
    }
    if (!name) {
        name = jsonText(product, "name_ar");
    }
    // When the snapshot and both product names are missing, a fixed default name is used.
    result.name = name.value_or(QStringLiteral("مادة"));
    result.barcodeKey = BarcodeMatch::lineBarcodeKey(self);
    result.productId = present(self, "product_id") ? jsonInt(self, "product_id") : jsonInt(product, "id");
    return result;
}

// Accepts an optional sign and then 1 to 18 digits, so toLongLong cannot overflow. With requested
// 6, " +5 " gives 5 and "-0" gives 0, while "-3", "7" and "5x" give none.
std::optional<qint64> OrderLine::parseQuantity(const QString& text, qint64 requested)
{
    const QString trimmed = text.trimmed();
    qsizetype start = 0;
    if (!trimmed.isEmpty() && (trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-'))) {
        start = 1;
    }
    // An empty text or a lone sign gives none.
    if (start == trimmed.size() || trimmed.size() - start > 18) {
        return std::nullopt;
    }
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    const qint64 value = trimmed.toLongLong();
    if (value < 0 || value > requested) {
        return std::nullopt;
    }
    return value;
}

} // namespace talvo
