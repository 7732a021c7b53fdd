/*
 * Parses one offer with a fallback for each member. The only subtle case is the minimum quantity:
 * a real zero must be kept apart from text that jsonInt cannot read.
 */
#include "Offer.h"

#include "service/JsonRules.h"

namespace talvo {

namespace {
// jsonInt answers 0 both for a real zero and for what it cannot read; only the second falls back to 1.
bool isZeroText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return false;
    }
    // A single leading sign is skipped, so "+0", "-00" and "000" count as zero, while "", "-" and
    // "0.0" do not.
    const qsizetype digitsFrom = (text->front() == u'+' || text->front() == u'-') ? 1 : 0;
    if (digitsFrom == text->size()) {
        return false;
    }
    for (qsizetype i = digitsFrom; i < text->size(); ++i) {
        if (text->at(i) != u'0') {
            return false;
        }
    }
    return true;
}
} // namespace

bool Offer::activeFlag(const nlohmann::ordered_json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        // Compared as a double, so 1 and 1.0 are on while 2 and 0.5 are off.
        return value.get<double>() == 1.0;
    }
    return value.is_string() && value.get_ref<const std::string&>() == "1";
}

Offer Offer::parse(const nlohmann::ordered_json& object)
{
    Offer offer;
    offer.id = jsonInt(object, "id");
    offer.title = jsonText(object, "title_ar", QStringLiteral("عرض"));
    offer.offerType = jsonText(object, "offer_type", QStringLiteral("general"));
    offer.minQuantity = jsonInt(object, "min_quantity");
    // Example: "abc" reads as 0, fails isZeroText and becomes 1, while "0" stays 0.
    if (offer.minQuantity == 0 && !isZeroText(jsonText(object, "min_quantity"))) {
        offer.minQuantity = 1;
    }
    // A missing is_active member, or an element that is not an object, gives an inactive offer
    // instead of an error.
    offer.isActive = object.is_object() && object.contains("is_active") && activeFlag(object.at("is_active"));
    offer.startsAt = jsonText(object, "starts_at", QString());
    offer.endsAt = jsonText(object, "ends_at", QString());
    return offer;
}

} // namespace talvo
