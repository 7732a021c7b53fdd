#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace talvo {

// The one-line form of an order that the orders tab and the dashboard both read. Every field has a fallback,
// so only a member of the wrong JSON type (a pharmacy given as text) makes parsing fail.
struct OrderSummary
{
    qint64 id = 0;
    QString orderNumber;
    QString status;
    QString packingStatus;
    qint64 totalIqd = 0;
    QString pharmacyName;

    // Raises JsonTypeError for a member of the wrong JSON type.
    static OrderSummary parse(const nlohmann::ordered_json& object);
};

} // namespace talvo
