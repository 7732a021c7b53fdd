/*
 * Turns an offer type code into its Arabic word through a four-entry table built once, on first
 * call, with wordsFor doing the lookup.
 */
#include "OfferType.h"

#include "core/CodeWords.h"

namespace talvo {

QString offerTypeLabel(const QString& type)
{
    static const std::array<CodeWords, 4> table{{
        {OfferType::general, QStringLiteral("عام")},
        {OfferType::bonus, QStringLiteral("بونص")},
        {OfferType::discount, QStringLiteral("خصم")},
        {OfferType::quantity, QStringLiteral("كمية")},
    }};
    return wordsFor(table, type);
}

} // namespace talvo
