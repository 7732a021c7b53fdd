#include "MoneyFormat.h"

namespace talvo {

QString formatIqd(qint64 amount)
{
    // The magnitude goes through an unsigned value so that the most negative amount keeps all its digits.
    const quint64 magnitude = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += u',';
        }
        grouped += digits.at(i);
    }
    return (amount < 0 ? QStringLiteral("-") : QString()) + grouped + QStringLiteral(" د.ع");
}

} // namespace talvo
