#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// How a scanned code is matched against the lines of an order.
class BarcodeMatch
{
public:
    // The first of product.barcode, product.sku, warehouse_product.sku and the line's own barcode that is present
    // and not blank, trimmed; none when the line has none of them. Members that are not objects count as empty.
    static std::optional<QString> lineBarcodeKey(const nlohmann::ordered_json& line);
    // The index of the first of the lines' keys (in line order; none for a line without a key) that equals the
    // code exactly, case and all; none when no key does.
    static std::optional<qsizetype> firstMatchingLine(const QList<std::optional<QString>>& lineKeys,
                                                      const QString& code);

    static QString noMatchMessage(const QString& code);
    static QString matchedMessage(const QString& lineName);
};

} // namespace talvo
