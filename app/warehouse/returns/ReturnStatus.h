#pragma once

#include <QString>

namespace talvo {

// The states of a return request, as the service sets them; the client only reads them. Values are compared
// exactly (case-sensitive); a value the table does not know is shown as it is.
namespace ReturnStatus {
inline const QString requested = QStringLiteral("requested");
inline const QString approved = QStringLiteral("approved");
inline const QString collected = QStringLiteral("collected");
inline const QString received = QStringLiteral("received");
inline const QString rejected = QStringLiteral("rejected");
inline const QString cancelled = QStringLiteral("cancelled");
} // namespace ReturnStatus

// The Arabic words of a known status; any other value, the empty one included, unchanged.
QString returnStatusLabel(const QString& status);

} // namespace talvo
