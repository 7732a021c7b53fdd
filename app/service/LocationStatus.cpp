/*
 * Reads only the nested "organization" object of a status answer into a LocationStatus. An answer
 * that is not an object, or that lacks that object, gives the default status with id 0 and
 * verified false.
 */
#include "LocationStatus.h"

#include "JsonRules.h"
#include "core/IsoTime.h"

namespace talvo {

LocationStatus LocationStatus::fromAnswer(const nlohmann::ordered_json& answer)
{
    LocationStatus status;
    if (!answer.is_object()) {
        return status;
    }
    const auto found = answer.find("organization");
    if (found == answer.end() || !found->is_object()) {
        return status;
    }
    const nlohmann::ordered_json& organization = *found;
    status.organizationType = jsonText(organization, "type", QString());
    status.organizationId = jsonInt(organization, "id");
    status.organizationName = jsonText(organization, "name_ar", QString());
    status.verified = jsonFlag(organization, "location_verified");
    // verifiedAt stays empty when the member is absent; otherwise it takes what parseIsoTime gives
    // for the text.
    if (const std::optional<QString> verifiedAt = jsonText(organization, "location_verified_at")) {
        status.verifiedAt = parseIsoTime(*verifiedAt);
    }
    return status;
}

} // namespace talvo
