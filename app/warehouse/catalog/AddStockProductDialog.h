#pragma once

#include "service/MasterProduct.h"
#include "service/NewStockProduct.h"

#include <QDialog>

#include <array>
#include <optional>

class QLineEdit;

namespace talvo {

// The stock details of a catalogue product being added: opening balance, prices, reorder level, bonus, SKU,
// shelf and expiry. It only collects; the inventory screen checks what it collected and sends it.
class AddStockProductDialog : public QDialog
{
    Q_OBJECT

public:
    enum Field { opening, unitPrice, costPrice, minimumStock, bonus, sku, shelf, expiry, fieldCount };
    using FieldTexts = std::array<QString, fieldCount>;

    static inline const QString invalidMessage = QStringLiteral("أدخل سعر بيع ورصيد افتتاحي صحيحين.");

    AddStockProductDialog(const MasterProduct& product, QWidget* parent = nullptr);

    // The form's texts as the body takes them: the opening balance and the sale price must be whole numbers of
    // 0 or more (none otherwise); the reorder level and the bonus are 0 unless they read as whole numbers; the
    // cost and the three texts are left out when they do not read or are blank.
    static std::optional<NewStockProduct> readForm(qint64 productId, const FieldTexts& texts);
    std::optional<NewStockProduct> input() const;
    QLineEdit* field(Field field) const { return m_fields.at(field); }

private:
    qint64 m_productId;
    std::array<QLineEdit*, fieldCount> m_fields{};
};

} // namespace talvo
