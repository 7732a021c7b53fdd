/*
 * Holds the fixed list of dashboard counters, each pairing a service metric key with its label,
 * accent, glyph and money flag, and formats one counter's value from a snapshot's metric map.
 */
#include "DashboardMetric.h"

#include "service/MoneyFormat.h"

namespace talvo {

const QList<DashboardMetric>& DashboardMetric::table()
{
    using Glyph = WarehouseIcons::Glyph;
    // Built on first use and shared by every caller; this order is the tile order, three to a grid
    // row, and only today_sales_iqd is marked as money.
    static const QList<DashboardMetric> metrics{
        {QStringLiteral("orders_waiting_review"), QStringLiteral("طلبات تنتظر المراجعة"), QColor(0x25, 0x63, 0xEB),
         Glyph::review},
        {QStringLiteral("orders_in_preparation"), QStringLiteral("طلبات قيد التجهيز"), QColor(0xF5, 0x9E, 0x0B),
         Glyph::preparing},
        {QStringLiteral("orders_ready_for_delivery"), QStringLiteral("جاهزة للمندوب"), QColor(0x00, 0xB8, 0xA9),
         Glyph::ready},
        {QStringLiteral("low_stock_items"), QStringLiteral("مواد تحت حد الطلب"), QColor(0xEF, 0x44, 0x44),
         Glyph::lowStock},
        {QStringLiteral("available_products"), QStringLiteral("مواد متاحة"), QColor(0x25, 0x63, 0xEB), Glyph::product},
        {QStringLiteral("today_sales_iqd"), QStringLiteral("مبيعات اليوم"), QColor(0x16, 0xA3, 0x4A), Glyph::sales,
         true},
    };
    return metrics;
}

QString DashboardMetric::valueText(const QMap<QString, qint64>& metrics) const
{
    // A key missing from the map counts as 0, so its tile still shows a value rather than a blank.
    const qint64 value = metrics.value(key, 0);
    return money ? formatIqd(value) : QString::number(value);
}

} // namespace talvo
