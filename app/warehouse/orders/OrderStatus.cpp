/*
 * Maps the service's order-status strings to Arabic long and short labels and a colour through one
 * static table searched in order. Unknown values fall back to the value itself as label, "-" when
 * empty, and grey as colour. The status selector's entries are a separate fixed list whose first
 * entry carries no status.
 */
#include "OrderStatus.h"

#include <array>

namespace talvo {

namespace {

struct StatusRow
{
    // Bound to the OrderStatus string constants rather than a copy, so each row compares against
    // those same objects.
    const QString& value;
    QString label;
    QString shortLabel;
    QColor color;
};

const QColor blue(0x25, 0x63, 0xEB);
const QColor amber(0xF5, 0x9E, 0x0B);
const QColor teal(0x00, 0xB8, 0xA9);
const QColor green(0x16, 0xA3, 0x4A);
const QColor red(0xEF, 0x44, 0x44);
const QColor grey(0x4B, 0x55, 0x63);

const std::array<StatusRow, 8>& statusTable()
{
    // Built on the first call rather than at load.
    static const std::array<StatusRow, 8> table{{
        {OrderStatus::submitted, QStringLiteral("بانتظار مراجعة الكميات"), QStringLiteral("بانتظار المراجعة"), blue},
        {OrderStatus::confirmed, QStringLiteral("مؤكد بالكامل"), QStringLiteral("مؤكد"), blue},
        {OrderStatus::partiallyConfirmed, QStringLiteral("مؤكد جزئياً"), QStringLiteral("مؤكد جزئياً"), blue},
        {OrderStatus::preparing, QStringLiteral("قيد التجهيز"), QStringLiteral("قيد التجهيز"), amber},
        {OrderStatus::outForDelivery, QStringLiteral("مع المندوب"), QStringLiteral("مع المندوب"), teal},
        {OrderStatus::delivered, QStringLiteral("مسلّم"), QStringLiteral("مسلّم"), green},
        {OrderStatus::rejected, QStringLiteral("مرفوض"), QStringLiteral("مرفوض"), red},
        {OrderStatus::cancelled, QStringLiteral("ملغي"), QStringLiteral("ملغي"), red},
    }};
    return table;
}

const StatusRow* find(const QString& status)
{
    for (const StatusRow& row : statusTable()) {
        // Exact, case-sensitive comparison; the eight values differ, so at most one row matches.
        if (row.value == status) {
            return &row;
        }
    }
    return nullptr;
}

QString unknownLabel(const QString& status)
{
    // An unknown status shows its raw value, for example "on_hold" stays "on_hold"; an empty one
    // shows "-".
    return status.isEmpty() ? QStringLiteral("-") : status;
}

} // namespace

QString orderStatusLabel(const QString& status)
{
    const StatusRow* row = find(status);
    return row ? row->label : unknownLabel(status);
}

QString orderStatusShortLabel(const QString& status)
{
    const StatusRow* row = find(status);
    return row ? row->shortLabel : unknownLabel(status);
}

QColor orderStatusColor(const QString& status)
{
    const StatusRow* row = find(status);
    // Unknown and empty statuses both get the neutral grey.
    return row ? row->color : grey;
}

const QList<OrderStatusFilter>& orderStatusFilters()
{
    // Only five of the eight states are offered. Each entry's position is the combo box index
    // OrdersScreen maps back through this list, so the order here decides which index means which
    // status.
    static const QList<OrderStatusFilter> filters{
        {std::nullopt, QStringLiteral("كل الطلبات")},
        {OrderStatus::submitted, QStringLiteral("بانتظار مراجعة الكميات")},
        {OrderStatus::confirmed, QStringLiteral("مؤكد")},
        {OrderStatus::partiallyConfirmed, QStringLiteral("مؤكد جزئياً")},
        {OrderStatus::preparing, QStringLiteral("قيد التجهيز")},
    };
    return filters;
}

} // namespace talvo
