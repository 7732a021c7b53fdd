#pragma once

#include "service/WarehouseProduct.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace talvo {

// The form with which staff record a manual stock movement on one row: the type, the quantity and the reason.
// It only collects; the inventory screen checks what it collected and sends it.
class StockAdjustmentDialog : public QDialog
{
    Q_OBJECT

public:
    struct Adjustment
    {
        QString movementType;
        qint64 quantity = 0;
        QString reason;
    };

    static inline const QString invalidMessage = QStringLiteral("أدخل كمية صحيحة وسبب الحركة.");

    StockAdjustmentDialog(const WarehouseProduct& product, QWidget* parent = nullptr);

    // What was entered, checked: a whole quantity above 0 (blanks around it allowed, anything unreadable counts
    // as 0) and a reason that is not blank. None when either fails.
    static std::optional<Adjustment> readInput(const QString& movementType, const QString& quantityText,
                                               const QString& reasonText);
    std::optional<Adjustment> input() const;

private:
    QComboBox* m_type;
    QLineEdit* m_quantity;
    QPlainTextEdit* m_reason;
};

} // namespace talvo
