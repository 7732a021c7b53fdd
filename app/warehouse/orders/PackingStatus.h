#pragma once

#include <QString>

namespace talvo {

// The warehouse-side state of an order; an order without one is "pending".
namespace PackingStatus {
inline const QString pending = QStringLiteral("pending");
inline const QString preparing = QStringLiteral("preparing");
inline const QString ready = QStringLiteral("ready");
} // namespace PackingStatus

QString packingStatusLabel(const QString& packingStatus);

} // namespace talvo
