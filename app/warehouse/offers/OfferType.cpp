#include "OfferType.h"

#include <array>
#include <utility>

namespace talvo {

QString offerTypeLabel(const QString& type)
{
    static const std::array<std::pair<const QString&, QString>, 4> table{{
        {OfferType::general, QStringLiteral("عام")},
        {OfferType::bonus, QStringLiteral("بونص")},
        {OfferType::discount, QStringLiteral("خصم")},
        {OfferType::quantity, QStringLiteral("كمية")},
    }};
    for (const auto& [value, label] : table) {
        if (value == type) {
            return label;
        }
    }
    return type;
}

} // namespace talvo
