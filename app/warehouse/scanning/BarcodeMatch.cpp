/*
 * Finds which order line a scanned code belongs to. Each line's key comes from the first non-blank
 * of four JSON fields, and the code is then compared with those keys in line order. Two fixed
 * message builders report whether a line matched.
 */
#include "BarcodeMatch.h"

#include "service/JsonRules.h"

namespace talvo {

namespace {

// Gives the member's text trimmed, or none when the value is not an object, lacks the key, yields
// no text through jsonText, or is only whitespace. For example, "  A12 " gives "A12".
std::optional<QString> nonBlankTrimmed(const nlohmann::ordered_json& object, const char* key)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    const std::optional<QString> text = jsonText(*it);
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

} // namespace

std::optional<QString> BarcodeMatch::lineBarcodeKey(const nlohmann::ordered_json& line)
{
    const nlohmann::ordered_json& product = jsonObjectOrEmpty(line, "product");
    const nlohmann::ordered_json& stock = jsonObjectOrEmpty(line, "warehouse_product");
    // The order sets the priority: a product barcode beats any sku, and the line's own barcode is
    // tried last.
    for (const auto& [object, key] : {std::pair{&product, "barcode"}, std::pair{&product, "sku"},
                                      std::pair{&stock, "sku"}, std::pair{&line, "barcode"}}) {
        if (std::optional<QString> found = nonBlankTrimmed(*object, key)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> BarcodeMatch::firstMatchingLine(const QList<std::optional<QString>>& lineKeys,
                                                         const QString& code)
{
    for (qsizetype i = 0; i < lineKeys.size(); ++i) {
        // A line with no key never equals a code. Keys are trimmed but the code is not, so a code
        // with surrounding spaces matches nothing.
        if (lineKeys.at(i) == code) {
            return i;
        }
    }
    return std::nullopt;
}

QString BarcodeMatch::noMatchMessage(const QString& code)
{
    return QStringLiteral("الباركود ") + code + QStringLiteral(" لا يطابق أي مادة في هذا الطلب.");
}

QString BarcodeMatch::matchedMessage(const QString& lineName)
{
    return QStringLiteral("تمت مطابقة المادة: ") + lineName;
}

} // namespace talvo
