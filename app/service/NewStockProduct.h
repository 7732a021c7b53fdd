#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// A catalogue product as the warehouse adds it to its stock: the opening balance, prices and storage details.
struct NewStockProduct
{
    qint64 productId = 0;
    qint64 openingQuantity = 0;
    qint64 unitPriceIqd = 0;
    qint64 minimumStockQuantity = 0;
    qint64 bonusQuantity = 0;
    std::optional<qint64> costPriceIqd;
    std::optional<QString> sku;
    std::optional<QString> shelfLocation;
    std::optional<QString> expiryDate;

    // The five required members in their fixed order, then the optional ones that are present.
    nlohmann::ordered_json body() const;
};

} // namespace talvo
