#pragma once

#include <QString>

namespace talvo {

// The roles of a warehouse's staff accounts, as the service names them; the client only reads them. Values are
// compared exactly (case-sensitive); a value the table does not know is shown as it is.
namespace StaffRole {
inline const QString manager = QStringLiteral("warehouse_manager");
inline const QString pharmacist = QStringLiteral("warehouse_pharmacist");
inline const QString storekeeper = QStringLiteral("warehouse_storekeeper");
inline const QString accountant = QStringLiteral("warehouse_accountant");
} // namespace StaffRole

// The Arabic words of a known role; any other value unchanged.
QString staffRoleLabel(const QString& role);

} // namespace talvo
