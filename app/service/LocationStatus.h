#pragma once

#include "core/UtcTime.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// What the service says about the location of the user's organization.
struct LocationStatus
{
    QString organizationType;
    qint64 organizationId = 0;
    QString organizationName;
    bool verified = false;
    std::optional<UtcTime> verifiedAt;

    // Reads the "organization" object of a status answer; a missing or non-object member counts as empty.
    static LocationStatus fromAnswer(const nlohmann::ordered_json& answer);
};

} // namespace talvo
