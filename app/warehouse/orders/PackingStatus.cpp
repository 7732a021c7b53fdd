/*
 * Turns a packing-status string into its Arabic label by exact comparison with the three
 * PackingStatus values.
 */
#include "PackingStatus.h"

namespace talvo {

QString packingStatusLabel(const QString& packingStatus)
{
    if (packingStatus == PackingStatus::pending) {
        return QStringLiteral("بانتظار التجهيز");
    }
    if (packingStatus == PackingStatus::preparing) {
        return QStringLiteral("قيد التجهيز");
    }
    if (packingStatus == PackingStatus::ready) {
        return QStringLiteral("جاهز للمندوب");
    }
    // Any other value is shown raw, and an empty one as "-".
    return packingStatus.isEmpty() ? QStringLiteral("-") : packingStatus;
}

} // namespace talvo
