#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// The two decisions a warehouse takes on a return, each for every item in full with the quantities the service
// already holds.
class ReturnAction
{
public:
    enum class Kind { review, receive };

    static inline const QString reviewButtonText = QStringLiteral("اعتماد كل المواد المطلوبة");
    static inline const QString receiveButtonText = QStringLiteral("تأكيد استلام المرتجع وإرجاعه للمخزون");

    // "requested" waits for the review, "collected" for the receipt; any other status offers nothing.
    static std::optional<Kind> forStatus(const QString& status);
    static QString buttonText(Kind kind);

    // One {"id", quantity} entry per item in item order: the review approves each requested quantity, the
    // receipt takes each approved one; a missing or null quantity is 0 and the item id goes out as received.
    // Raises JsonTypeError when "items" is not a list or an item is not an object.
    static nlohmann::ordered_json items(Kind kind, const nlohmann::ordered_json& returnObject);
    // The integer value of the return's "id", or none when it is not a JSON number.
    static std::optional<qint64> returnId(const nlohmann::ordered_json& returnObject);
};

} // namespace talvo
