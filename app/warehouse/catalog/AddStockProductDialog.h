#pragma once

#include "service/MasterProduct.h"
#include "service/NewStockProduct.h"

#include <QCoroTask>
#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvo {

class WarehouseService;

// The stock details of a catalogue product being added: opening balance, prices, reorder level, bonus, SKU,
// shelf and expiry. It stays open until the service has added the product: a rejected entry or a failed request
// leaves everything typed in place, with the reason beside the field at fault or above the buttons, so the
// catalogue need not be searched again. Closes with Accepted once the product is added.
class AddStockProductDialog : public QDialog
{
    Q_OBJECT

public:
    enum Field { opening, unitPrice, costPrice, minimumStock, bonus, sku, shelf, expiry, fieldCount };
    using FieldTexts = std::array<QString, fieldCount>;

    static inline const QString invalidMessage = QStringLiteral("أدخل سعر بيع ورصيد افتتاحي صحيحين.");

    // service must outlive the dialog.
    AddStockProductDialog(WarehouseService& service, const MasterProduct& product, QWidget* parent = nullptr);

    // The form's texts as the body takes them: the opening balance and the sale price must be whole numbers of
    // 0 or more (none otherwise); the reorder level and the bonus are 0 unless they read as whole numbers; the
    // cost and the three texts are left out when they do not read or are blank.
    static std::optional<NewStockProduct> readForm(qint64 productId, const FieldTexts& texts);
    std::optional<NewStockProduct> input() const;
    QLineEdit* field(Field field) const { return m_fields.at(field); }
    bool isSaving() const { return m_saving; }

public slots:
    // Checks the fields and, when they pass, sends the new stock row.
    void save();
    void reject() override;

private:
    QCoro::Task<> doSave(NewStockProduct product);
    void setSaving(bool saving);

    WarehouseService& m_service;
    qint64 m_productId;
    std::array<QLineEdit*, fieldCount> m_fields{};
    QLabel* m_openingError;
    QLabel* m_priceError;
    QLabel* m_sendError;
    QPushButton* m_add;
    bool m_saving = false;
};

} // namespace talvo
