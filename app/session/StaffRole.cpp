/*
 * Maps a service role name to its Arabic label through a four-entry table built once and read by
 * wordsFor.
 */
#include "StaffRole.h"

#include "core/CodeWords.h"

namespace talvo {

QString staffRoleLabel(const QString& role)
{
    static const std::array<CodeWords, 4> table{{
        {StaffRole::manager, QStringLiteral("مدير المذخر")},
        {StaffRole::pharmacist, QStringLiteral("صيدلاني المذخر")},
        {StaffRole::storekeeper, QStringLiteral("أمين مخزن")},
        {StaffRole::accountant, QStringLiteral("محاسب")},
    }};
    return wordsFor(table, role);
}

} // namespace talvo
