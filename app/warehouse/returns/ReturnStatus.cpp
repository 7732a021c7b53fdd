#include "ReturnStatus.h"

#include <array>
#include <utility>

namespace talvo {

QString returnStatusLabel(const QString& status)
{
    static const std::array<std::pair<const QString&, QString>, 6> table{{
        {ReturnStatus::requested, QStringLiteral("بانتظار الاعتماد")},
        {ReturnStatus::approved, QStringLiteral("معتمد، بانتظار الاستلام من الصيدلية")},
        {ReturnStatus::collected, QStringLiteral("مستلم من الصيدلية، بانتظار التأكيد")},
        {ReturnStatus::received, QStringLiteral("أعيد إلى المخزون")},
        {ReturnStatus::rejected, QStringLiteral("مرفوض")},
        {ReturnStatus::cancelled, QStringLiteral("ملغي")},
    }};
    for (const auto& [value, label] : table) {
        if (value == status) {
            return label;
        }
    }
    return status;
}

} // namespace talvo
