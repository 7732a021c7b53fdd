#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// One line of an order as the fulfilment screen reads it; product members that are not objects count as empty.
struct OrderLine
{
    qint64 id = 0;
    qint64 requestedQuantity = 0;
    std::optional<qint64> confirmedQuantity;
    qint64 availableStock = 0;
    QString name;
    // What a scanned barcode must equal to match this line; none when the line has nothing to match.
    std::optional<QString> barcodeKey;
    qint64 productId = 0;

    static OrderLine parse(const nlohmann::ordered_json& line);

    // A typed quantity as the confirmation accepts it: blanks around it removed, ASCII digits with an optional
    // sign, from 0 up to the requested quantity. Anything else (Arabic-Indic digits too) is refused.
    static std::optional<qint64> parseQuantity(const QString& text, qint64 requested);
};

} // namespace talvo
