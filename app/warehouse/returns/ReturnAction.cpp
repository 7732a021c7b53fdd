/*
 * Turns a return's status into the decision it waits for, builds the item list that decision
 * sends, and reads the return's id as a 64-bit integer. items and returnId both take the return
 * object as listed by the service, and returnId accepts whole, unsigned and fractional JSON
 * numbers alike.
 */
#include "ReturnAction.h"

#include "service/JsonRules.h"
#include "service/JsonTypeError.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace talvo {

namespace {
// A copy of the member, or JSON null when the key is absent, so callers treat a missing member and
// a null one the same way.
nlohmann::ordered_json memberOrNull(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nlohmann::ordered_json() : *it;
}
} // namespace

std::optional<ReturnAction::Kind> ReturnAction::forStatus(const QString& status)
{
    if (status == QLatin1String("requested")) {
        return Kind::review;
    }
    if (status == QLatin1String("collected")) {
        return Kind::receive;
    }
    return std::nullopt;
}

QString ReturnAction::buttonText(Kind kind)
{
    return kind == Kind::review ? reviewButtonText : receiveButtonText;
}

nlohmann::ordered_json ReturnAction::items(Kind kind, const nlohmann::ordered_json& returnObject)
{
    // Review copies requested into approved, and receipt copies approved into received: a review
    // of {"id": 7, "requested_quantity": 3} gives {"id": 7, "approved_quantity": 3}. The
    // quantity's JSON type is passed on unchecked.
    const char* source = kind == Kind::review ? "requested_quantity" : "approved_quantity";
    const char* target = kind == Kind::review ? "approved_quantity" : "received_quantity";
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    for (const auto& item : jsonList(returnObject, "items")) {
        if (!item.is_object()) {
            throw JsonTypeError(QStringLiteral("a return item is not an object"));
        }
        nlohmann::ordered_json quantity = memberOrNull(item, source);
        if (quantity.is_null()) {
            quantity = 0;
        }
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["id"] = memberOrNull(item, "id");
        entry[target] = std::move(quantity);
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<qint64> ReturnAction::returnId(const nlohmann::ordered_json& returnObject)
{
    if (!returnObject.is_object()) {
        return std::nullopt;
    }
    const nlohmann::ordered_json id = memberOrNull(returnObject, "id");
    // An unsigned number beyond the signed range would wrap to a negative id and name another path.
    if (id.is_number_unsigned()) {
        const auto value = id.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(value);
    }
    // Checked after the unsigned case because nlohmann reports unsigned values as integers too; in
    // the other order the range check would be skipped.
    if (id.is_number_integer()) {
        return id.get<qint64>();
    }
    // The bound stays below the largest qint64, so the cast cannot overflow; the fraction is
    // dropped toward zero, 12.9 giving 12 and -3.5 giving -3.
    if (id.is_number_float() && std::fabs(id.get<double>()) < 9.0e18) {
        return static_cast<qint64>(std::trunc(id.get<double>()));
    }
    return std::nullopt;
}

} // namespace talvo
