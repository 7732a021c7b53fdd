/*
 * Maps stock movement type codes to the Arabic text that the history and the adjustment dialog
 * show. Each table is built once, on first call, and kept for the rest of the run.
 */
#include "StockMovementType.h"

#include <QHash>

namespace talvo {

QString StockMovementType::historyLabel(const QString& type)
{
    // Seven entries, one for each type constant. A lookup is exact and case-sensitive.
    static const QHash<QString, QString> labels{
        {openingBalance, QStringLiteral("رصيد افتتاحي")}, {adjustmentIn, QStringLiteral("إضافة مخزون")},
        {adjustmentOut, QStringLiteral("إخراج مخزون")},   {correction, QStringLiteral("تصحيح جرد")},
        {sale, QStringLiteral("بيع / تأكيد طلب")},        {returnIn, QStringLiteral("مرتجع داخل")},
        {returnOut, QStringLiteral("مرتجع خارج")},
    };
    // The code itself is the fallback, so an unknown code such as "transfer" reaches the history
    // unchanged.
    return labels.value(type, type);
}

const QList<StockMovementType::ManualType>& StockMovementType::manualTypes()
{
    static const QList<ManualType> types{
        {adjustmentIn, QStringLiteral("إضافة كمية")},
        {adjustmentOut, QStringLiteral("إخراج كمية")},
        {correction, QStringLiteral("تصحيح جرد")},
    };
    return types;
}

} // namespace talvo
