#pragma once

#include "warehouse/common/WarehouseIcons.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

namespace talvo {

// One of the dashboard's six operating counters; the table fixes which keys are shown and in what order.
struct DashboardMetric
{
    QString key;
    QString label;
    QColor accent;
    WarehouseIcons::Glyph glyph;
    bool money = false;

    static const QList<DashboardMetric>& table();
    // The value as the tile shows it: absent keys count 0; money through the grouped dinar format.
    QString valueText(const QMap<QString, qint64>& metrics) const;
};

} // namespace talvo
