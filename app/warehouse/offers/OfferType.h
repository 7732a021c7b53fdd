#pragma once

#include <QString>

namespace talvo {

// The kinds of a commercial offer, as the service names them; the client only reads them. Values are compared
// exactly (case-sensitive); a value the table does not know is shown as it is.
namespace OfferType {
inline const QString general = QStringLiteral("general");
inline const QString bonus = QStringLiteral("bonus");
inline const QString discount = QStringLiteral("discount");
inline const QString quantity = QStringLiteral("quantity");
} // namespace OfferType

// The Arabic word of a known type; any other value unchanged.
QString offerTypeLabel(const QString& type);

} // namespace talvo
