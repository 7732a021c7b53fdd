/*
 * Builds a catalogue entry from one product object of the service. Only the display name has a
 * fallback; the other text members stay empty when absent.
 */
#include "MasterProduct.h"

#include "service/JsonRules.h"

namespace talvo {

MasterProduct MasterProduct::parse(const nlohmann::ordered_json& product)
{
    MasterProduct result;
    result.id = jsonInt(product, "id");
    // The trade name wins over name_ar; a product with neither gets the generic label.
    std::optional<QString> name = jsonText(product, "trade_name_ar");
    if (!name) {
        name = jsonText(product, "name_ar");
    }
    result.name = name.value_or(QStringLiteral("مادة"));
    result.scientificName = jsonText(product, "scientific_name_ar");
    result.barcode = jsonText(product, "barcode");
    result.strength = jsonText(product, "strength");
    result.dosageForm = jsonText(product, "dosage_form");
    result.packSize = jsonText(product, "pack_size");
    return result;
}

} // namespace talvo
