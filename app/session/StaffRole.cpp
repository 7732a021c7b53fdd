#include "StaffRole.h"

#include <array>
#include <utility>

namespace talvo {

QString staffRoleLabel(const QString& role)
{
    static const std::array<std::pair<const QString&, QString>, 4> table{{
        {StaffRole::manager, QStringLiteral("مدير المذخر")},
        {StaffRole::pharmacist, QStringLiteral("صيدلاني المذخر")},
        {StaffRole::storekeeper, QStringLiteral("أمين مخزن")},
        {StaffRole::accountant, QStringLiteral("محاسب")},
    }};
    for (const auto& [value, label] : table) {
        if (value == role) {
            return label;
        }
    }
    return role;
}

} // namespace talvo
