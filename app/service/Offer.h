#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace talvo {

// One commercial offer of the warehouse as the offers page lists it. Every field has a fallback, so only an
// element that is not an object (nor null) makes parsing fail.
struct Offer
{
    qint64 id = 0;
    QString title;
    QString offerType;
    qint64 minQuantity = 1;
    bool isActive = false;
    QString startsAt;
    QString endsAt;

    // Raises JsonTypeError for an element of the wrong JSON type.
    static Offer parse(const nlohmann::ordered_json& object);
    // The service has sent the flag as true, 1 and "1"; anything else ("true" included) is off.
    static bool activeFlag(const nlohmann::ordered_json& value);
};

} // namespace talvo
