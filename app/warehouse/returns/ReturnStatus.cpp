/*
 * Maps each of the six return status codes to the Arabic words shown on a card, through a table
 * built once on the first call and looked up by wordsFor.
 */
#include "ReturnStatus.h"

#include "core/CodeWords.h"

namespace talvo {

QString returnStatusLabel(const QString& status)
{
    static const std::array<CodeWords, 6> table{{
        {ReturnStatus::requested, QStringLiteral("بانتظار الاعتماد")},
        {ReturnStatus::approved, QStringLiteral("معتمد، بانتظار الاستلام من الصيدلية")},
        {ReturnStatus::collected, QStringLiteral("مستلم من الصيدلية، بانتظار التأكيد")},
        {ReturnStatus::received, QStringLiteral("أعيد إلى المخزون")},
        {ReturnStatus::rejected, QStringLiteral("مرفوض")},
        {ReturnStatus::cancelled, QStringLiteral("ملغي")},
    }};
    return wordsFor(table, status);
}

} // namespace talvo
