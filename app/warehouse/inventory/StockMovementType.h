#pragma once

#include <QList>
#include <QString>

namespace talvo {

// The vocabulary of stock movements: how the history names each type, and the three that staff may record.
class StockMovementType
{
public:
    static inline const QString openingBalance = QStringLiteral("opening_balance");
    static inline const QString adjustmentIn = QStringLiteral("adjustment_in");
    static inline const QString adjustmentOut = QStringLiteral("adjustment_out");
    static inline const QString correction = QStringLiteral("correction");
    static inline const QString sale = QStringLiteral("sale");
    static inline const QString returnIn = QStringLiteral("return_in");
    static inline const QString returnOut = QStringLiteral("return_out");

    struct ManualType
    {
        QString type;
        QString dialogLabel;
    };

    // The history's label; a type it does not know is shown as received.
    static QString historyLabel(const QString& type);
    // In the order the adjustment dialog offers them, the first chosen at first.
    static const QList<ManualType>& manualTypes();
};

} // namespace talvo
