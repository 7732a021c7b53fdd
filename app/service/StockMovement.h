#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace talvo {

// One entry of a stock row's movement history.
struct StockMovement
{
    // 0 when the service sent none; pages of a history are merged by it.
    qint64 id = 0;
    QString movementType;
    // Signed: negative for stock that left.
    qint64 quantityDelta = 0;
    qint64 stockBefore = 0;
    qint64 stockAfter = 0;
    std::optional<QString> reason;
    std::optional<QString> createdAt;
    std::optional<QString> createdByName;

    // Raises JsonTypeError when "created_by" is neither an object nor null.
    static StockMovement parse(const nlohmann::ordered_json& movement);
};

} // namespace talvo
