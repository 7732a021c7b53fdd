#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// One row of the warehouse's stock list: the warehouse's own stock record of a catalogue product.
struct WarehouseProduct
{
    qint64 id = 0;
    QString name;
    qint64 reservedQuantity = 0;
    qint64 availableQuantity = 0;
    // What is on the shelves, reservations included: "stock_quantity", else available plus reserved.
    qint64 stockQuantity = 0;
    qint64 minimumStockQuantity = 0;
    qint64 unitPriceIqd = 0;
    std::optional<QString> expiryDate;
    // The nested product's "barcode" and "sku", and the row's own "sku", as received.
    std::optional<QString> barcode;
    std::optional<QString> productSku;
    std::optional<QString> sku;

    // At or under its minimum: the row asks to be reordered.
    bool isLowStock() const { return availableQuantity <= minimumStockQuantity; }

    // Raises JsonTypeError when "product" is neither an object nor null.
    static WarehouseProduct parse(const nlohmann::ordered_json& row);
};

} // namespace talvo
