#pragma once

#include "ui/TableDocument.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace talvo {

// The paper the floor staff pick an order from: the order's number, pharmacy and date, then one row per line
// with its name, barcode or SKU, quantities and a box to tick. Built from the order the screen shows, so it
// prints without the service.
class PickingList
{
public:
    static inline const QString title = QStringLiteral("قائمة التجهيز");

    static ui::TableDocument build(const nlohmann::ordered_json& order, const QDateTime& printedAt);
    // The service's time as local "yyyy-MM-dd HH:mm", or the text unchanged when it is not an ISO time.
    static QString localTime(const QString& isoText);
};

} // namespace talvo
